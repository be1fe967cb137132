// Tells the administrators of a system event: the one call other parts of
// the system make (the auto-block list, for one). Mail, SMS and push go
// from detached children.
#include "qorv_sysnotify.h"

int QORVSysNotifySendNotifiction(const char *szTag, PQLIBSZHASH *ppshMacros)
{
    return SysNotifyISendWithTemplate(szTag, ppshMacros, 0);
}
