// Whether the SMB service is switched on. Service control asks it before
// starting or reloading Samba, so every failure simply answers "off".
#include <strings.h>

#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_win.h"

int QORVWinIsSambaEnabled()
{
    if (QLIBCFileLock(QLIB_LOCK_QORVINFO | QLIB_LOCK_SHARED, 10) < 0) {
        return 0;
    }
    char szValue[20] = {};
    int ret = QLIBCFileGetKeyValue(QLIB_INFO_FILE, "runsamba", szValue, sizeof(szValue), 0);
    QLIBCFileUnlock(QLIB_LOCK_QORVINFO);
    return ret > 0 && strcasecmp(szValue, "yes") == 0 ? 1 : 0;
}
