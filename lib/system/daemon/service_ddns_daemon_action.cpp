// Controls the DDNS daemon. A stop or reload with no daemon running has
// nothing to do; a reload signals the heartbeat daemon and then the DDNS
// daemon through their pid files.
#include <signal.h>
#include <syslog.h>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_daemon.h"
#include "qorv_daemon_int.h"

int QORVServiceDDNSDaemonAction(int nAction)
{
    int ret;
    switch (nAction) {
    case QORV_SRV_STOP:
        if (QLIBCProcIsRunning("/usr/qorv/sbin/ddnsd") != 1) {
            return 0;
        }
        ret = DaemonIScript("S09DDNS.sh", "stop");
        break;
    case QORV_SRV_START:
    case QORV_SRV_RESTART:
        ret = DaemonIScript("S09DDNS.sh", "restart");
        break;
    case QORV_SRV_RELOAD:
        if (QLIBCProcIsRunning("/usr/qorv/sbin/ddnsd") != 1) {
            return 0;
        }
        ret = QLIBCProcSignalByPidFile("/var/run/heartbeatd.pid", SIGHUP);
        if (ret != 0) {
            QLIB_LOGERR("failed to [%s], ret=%d", "SIGHUP /var/run/heartbeatd.pid", ret);
        }
        ret = QLIBCProcSignalByPidFile("/var/run/ddnsd.pid", SIGHUP);
        break;
    default:
        return 1;
    }
    if (ret != 0) {
        syslog(LOG_ERR, "%s(%d) : Failed to do action %d on DDNS daemon, return value=%d", __FILE_NAME__, __LINE__,
               nAction, ret);
        return -1;
    }
    return 1;
}
