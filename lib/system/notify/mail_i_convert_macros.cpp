// Puts the appliance's facts and the caller's values into a mail's work
// file: the mail's system macros join the caller's hash (overwriting
// entries of the same name), then every macro of the hash is replaced.
#include "qorv_notify_int.h"

int MailIConvertMacros(const char *szFile, PQLIBSZHASH *ppshMacros)
{
    if (!szFile || !ppshMacros || !*ppshMacros) {
        NOTIFY_LOG_FN("Bad parameter.");
        return -1;
    }
    if (NotifyISystemMacrosSet(ppshMacros, true) != 0) {
        return -1;
    }
    int ret = NotifyIMacrosReplace(szFile, *ppshMacros);
    if (ret == -2) {
        NOTIFY_LOG_FN("Failed to malloc for list.");
    }
    return ret == 0 ? 0 : -1;
}
