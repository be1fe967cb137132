// Whether the FTP server is switched on and an "ftpd" runs. Unlike the
// plain switch question, a lock or lookup that fails is reported.
#include <strings.h>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_daemon.h"

int QORVServiceFTPIsRunning()
{
    if (QLIBCFileLock(QLIB_LOCK_QORVINFO | QLIB_LOCK_SHARED, 5) < 0) {
        return -1;
    }
    char szValue[16] = {};
    int ret = QLIBCFileGetKeyValue(QLIB_INFO_FILE, "runftpd", szValue, sizeof(szValue), 0);
    if (QLIBCFileUnlock(QLIB_LOCK_QORVINFO) < 0) {
        return -1;
    }
    if (ret <= 0 || strcasecmp(szValue, "yes") != 0) {
        return 0;
    }
    int cFound = QLIBCPs("ftpd", nullptr, 0);
    if (cFound < 0) {
        return -1;
    }
    return cFound > 0 ? 1 : 0;
}
