// Whether network backup is switched on; every failure answers "off".
#include <strings.h>

#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_netbkp.h"

int QORVNetBkpIsEnabled()
{
    if (QLIBCFileLock(QLIB_LOCK_QORVINFO | QLIB_LOCK_SHARED, 3) < 0) {
        return 0;
    }
    char szValue[20] = {};
    int ret = QLIBCFileGetKeyValue(QLIB_INFO_FILE, "runnetbkp", szValue, sizeof(szValue), 0);
    QLIBCFileUnlock(QLIB_LOCK_QORVINFO);
    return ret > 0 && strcasecmp(szValue, "yes") == 0 ? 1 : 0;
}
