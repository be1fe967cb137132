// Stops, starts, restarts or reloads the daemons of a service mask under the
// service-manager lock, and returns the mask of those that succeeded. With a
// change record the "service" hooks hear of the change: "--pre" while the
// lock is held, "--post" with the result once it is released, so a hook may
// itself take the lock.
#include <cstring>

#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_daemon.h"
#include "qorv_daemon_int.h"
#include "qorv_plugin.h"

namespace
{

uint32_t Widen(uint32_t uMask, int32_t nChange)
{
    if (nChange & QORV_SRV_CHANGE_IP) {
        uMask |= QORV_SRV_WIDEN_IP;
    }
    if (nChange & QORV_SRV_CHANGE_HOSTNAME) {
        uMask |= QORV_SRV_WIDEN_HOSTNAME;
    }
    if (nChange & QORV_SRV_CHANGE_MTU) {
        uMask |= QORV_SRV_WIDEN_MTU;
    }
    return uMask;
}

} // namespace

int QLIBNetService(uint32_t uMask, int nAction, const SERVICE_PLUGIN_DATA *pstChange)
{
    if (uMask == 0 && (!pstChange || pstChange->nChange == 0)) {
        syslog(LOG_ERR, "%s(%d):  bad parameter", __func__, __LINE__);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (QLIBCFileLock(QLIB_LOCK_SRVMGR | QLIB_LOCK_EXCLUSIVE, 5) < 0) {
        syslog(LOG_ERR, "%s(%d): lock failed", __func__, __LINE__);
        return -1;
    }

    SERVICE_PLUGIN_DATA stHook;
    memset(&stHook, 0, sizeof(stHook));
    bool blRun = true;
    if (pstChange) {
        if (QORVPluginInit("service", "service", &stHook.stPlugin) < 0) {
            QLIB_LOGERR("Fail to do plugin init[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
            blRun = false;
        } else {
            stHook.nChange = pstChange->nChange;
            stHook.nAction = nAction;
            stHook.nResult = 0;
            if (NetServiceIPluginRun(QORV_PLUGIN_PRE, &stHook) < 0) {
                QLIB_LOGERR("Fail to execute service plugin (PRE)");
            }
            uMask = Widen(uMask, pstChange->nChange);
        }
    }
    int nResult = blRun ? static_cast<int>(DaemonIRunServices(uMask, nAction)) : -1;

    QLIBCFileUnlock(QLIB_LOCK_SRVMGR);

    if (pstChange) {
        int code = QLIBCErrGet();
        const char *szFile = QLIBCErrGetFile();
        int line = QLIBCErrGetLine();
        stHook.nResult = nResult;
        if (NetServiceIPluginRun(QORV_PLUGIN_POST, &stHook) < 0) {
            QLIB_LOGERR("Fail to execute service plugin (POST)");
        }
        if (QORVPluginExit(&stHook.stPlugin) < 0) {
            QLIB_LOGERR("Fail to do plugin exit[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
        }
        QLIBCErrSet(code, szFile, line);
    }
    return nResult;
}
