// Sets one key of the appliance's settings file "/etc/qorvinfo.conf" while
// holding its lock exclusively, so writers in other processes never lose
// each other's changes.
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"

int QLIBCINFOSetKeyValue(const char *szKey, const char *szValue)
{
    if (!szKey || !szValue) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (QLIBCFileLock(QLIB_LOCK_QORVINFO | QLIB_LOCK_EXCLUSIVE, 5) != 0) {
        return -1;
    }
    if (QLIBCFileSetKeyValue(QLIB_INFO_FILE, szKey, szValue, QLIB_INFO_FORMAT) < 0) {
        QLIBCFileUnlock(QLIB_LOCK_QORVINFO);
        return -1;
    }
    return QLIBCFileUnlock(QLIB_LOCK_QORVINFO) == 0 ? 0 : -1;
}
