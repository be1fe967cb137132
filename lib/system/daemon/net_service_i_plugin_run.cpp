// Tells the "service" hooks what changed, which action ran and its result,
// and runs them.
#include "qlib_err.h"
#include "qorv_daemon.h"
#include "qorv_plugin.h"

int NetServiceIPluginRun(int nRunCode, SERVICE_PLUGIN_DATA *pstServicePlugin)
{
    if (!pstServicePlugin) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PLUGIN_COMMON_DATA *pst = &pstServicePlugin->stPlugin;
    // A plugin not marked as initialised is not run, and no error code is set for it.
    if (pst->blInit == 0) {
        return -1;
    }
    // The three change flags reach the hook as 0 or 1, whatever their bit values; the action and
    // the result are passed as they are.
    int32_t nChange = pstServicePlugin->nChange;
    const struct {
        const char *szName;
        int nValue;
    } args[] = {
        {"SERVICE_IP_CHANGE", (nChange & QORV_SRV_CHANGE_IP) ? 1 : 0},
        {"SERVICE_HOSTNAME_CHANGE", (nChange & QORV_SRV_CHANGE_HOSTNAME) ? 1 : 0},
        {"SERVICE_MTU_CHANGE", (nChange & QORV_SRV_CHANGE_MTU) ? 1 : 0},
        {"SERVICE_DAEMON_ACTION", pstServicePlugin->nAction},
        {"RESULT", pstServicePlugin->nResult},
    };
    for (const auto &arg : args) {
        // The first argument that cannot be set stops the run before QORVPluginAction is called.
        if (QORVPluginSetArgInt(pst, arg.szName, arg.nValue) < 0) {
            return -1;
        }
    }
    return QORVPluginAction(nRunCode, pst);
}
