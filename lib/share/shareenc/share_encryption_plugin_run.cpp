// The hooks of "share_encryption_action" see the share, what is done to it
// and, after it, the result.
#include "qlib_err.h"
#include "qorv_shareenc.h"

int ShareEncryptionPluginRun(int nRunCode, SHAREENC_PLUGIN_DATA *pData)
{
    if (!pData || !pData->pAction || (nRunCode != QORV_PLUGIN_PRE && nRunCode != QORV_PLUGIN_POST)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PLUGIN_COMMON_DATA *pPlugin = &pData->stPlugin;
    // The share's name, path and action are set only before the hook runs; any action other than
    // lock is reported as "decrypt".
    if (nRunCode == QORV_PLUGIN_PRE) {
        if (QORVPluginSetArg(pPlugin, "SHARE_NAME", pData->pAction->szName) != 0 ||
            QORVPluginSetArg(pPlugin, "SHARE_PATH", pData->szPath) != 0 ||
            QORVPluginSetArg(pPlugin, "ENC_ACTION", pData->iAction == QORV_ENC_ACTION_LOCK ? "encrypt" : "decrypt") !=
                0) {
            return -1;
        }
    }
    // RESULT is set in both phases, so the pre hook sees whatever nResult holds at that point.
    if (QORVPluginSetArgInt(pPlugin, "RESULT", pData->nResult) != 0) {
        return -1;
    }
    return QORVPluginAction(nRunCode, pPlugin);
}
