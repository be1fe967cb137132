// Whether the unit can power itself on by schedule: the model must say so
// and the board's BIOS must confirm it.
#include <cstring>

#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_sched.h"

int QORVAutoPowerOnIsSupported()
{
    char szValue[128] = {};
    if (QLIBCFileGetKeyValue(QLIB_DEFAULTS_INFO_FILE, "support_auto_poweron", szValue, sizeof(szValue), 0) <= 0 ||
        strcmp(szValue, "yes") != 0) {
        return 0;
    }
    return QORVBiosAutoPowerOnQuery(QORV_BIOS_QUERY_AUTO_POWERON) > 0 ? 1 : 0;
}
