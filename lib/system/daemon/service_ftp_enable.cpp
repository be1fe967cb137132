// Switches the FTP server on or off: the setting first, then its daemon.
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_daemon.h"
#include "qorv_daemon_int.h"

int QORVServiceFTPEnable(int blEnable)
{
    if (blEnable != 0 && blEnable != 1) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (QLIBCINFOSetKeyValue("runftpd", blEnable ? "yes" : "no") < 0) {
        return -1;
    }
    return DaemonIScript("S99ftpd.sh", blEnable ? "start" : "stop") >= 0 ? 0 : -1;
}
