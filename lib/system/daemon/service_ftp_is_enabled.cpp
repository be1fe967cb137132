// Whether the FTP server is switched on; every failure answers "off".
#include <strings.h>

#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_daemon.h"

int QORVServiceFTPIsEnabled()
{
    if (QLIBCFileLock(QLIB_LOCK_QORVINFO | QLIB_LOCK_SHARED, 10) < 0) {
        return 0;
    }
    char szValue[16] = {};
    int ret = QLIBCFileGetKeyValue(QLIB_INFO_FILE, "runftpd", szValue, sizeof(szValue), 0);
    QLIBCFileUnlock(QLIB_LOCK_QORVINFO);
    return ret > 0 && strcasecmp(szValue, "yes") == 0 ? 1 : 0;
}
