// The "share_set" hooks: the old and new name, path and status word.
#include "qlib_err.h"
#include "qorv_shareset.h"

// Sets the hook arguments from the old and new share records, then runs step nStep through
// QORVPluginAction and returns its result. It returns -1 before any action when the handle is not
// initialized, the new record lacks a name or path, or any argument cannot be set.
int ShareSetPluginRun(int nStep, SHARESETPLUGIN *pPlugin)
{
    if (!pPlugin || !pPlugin->common.blInit) {
        return -1;
    }
    const QORVSHARE *pNew = pPlugin->pNew;
    if (!pNew || !pNew->szName || !pNew->szPath || !pNew->szName[0] || !pNew->szPath[0]) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PLUGIN_COMMON_DATA *pData = &pPlugin->common;
    char szStatus[32];
    // The ORIGIN_ arguments are set only when an old record exists, so a hook for a share with no
    // old record gets only the SHARE_ ones.
    if (pPlugin->pOld) {
        QORVShareStatusStrGet(pPlugin->pOld->status, szStatus, sizeof(szStatus));
        if (QORVPluginSetArg(pData, "ORIGIN_SHARE_STATUS", szStatus) != 0 ||
            QORVPluginSetArg(pData, "ORIGIN_SHARE_NAME", pPlugin->pOld->szName) != 0 ||
            QORVPluginSetArg(pData, "ORIGIN_SHARE_PATH", pPlugin->pOld->szPath) != 0) {
            return -1;
        }
    }
    QORVShareStatusStrGet(pNew->status, szStatus, sizeof(szStatus));
    if (QORVPluginSetArg(pData, "SHARE_STATUS", szStatus) != 0 ||
        QORVPluginSetArg(pData, "SHARE_NAME", pNew->szName) != 0 ||
        QORVPluginSetArg(pData, "SHARE_PATH", pNew->szPath) != 0 ||
        QORVPluginSetArgInt(pData, "RESULT", pPlugin->result) != 0) {
        return -1;
    }
    return QORVPluginAction(nStep, pData);
}
