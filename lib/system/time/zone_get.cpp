// The configured time zone's name ("timezone" of "/etc/qorvinfo.conf"),
// read under the info lock held shared. The size the name needs is always
// reported, so a caller can ask for it first with a null buffer.
#include <cstring>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_time.h"
#include "qorv_time_int.h"

int QORVZoneGet(char *szZone, int cbZone, int *pcbNeeded)
{
    qtime::InfoLock lock(false);
    if (!lock.Held()) {
        QLIB_ERR_SET(ERR_LOCK);
        return -1;
    }
    if (!pcbNeeded || cbZone < 0 || (!szZone && cbZone != 0)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    *pcbNeeded = 0;
    char szName[256] = "";
    int cbNeeded = QLIBCFileGetKeyValue(QLIB_INFO_FILE, "timezone", szName, sizeof(szName), 0);
    if (cbNeeded <= 0) {
        return -1;
    }
    *pcbNeeded = cbNeeded;
    int ret = 0;
    if (szZone || cbZone != 0) {
        if (cbZone < cbNeeded) {
            QLIB_ERR_SET(ERR_BUFFER_SIZE);
            ret = -1;
        } else {
            memcpy(szZone, szName, cbNeeded);
        }
    }
    if (lock.Release() != 0) {
        QLIB_ERR_SET(ERR_UNLOCK);
        return -1;
    }
    return ret;
}
