// The "share_delete" hooks: one numbered set of name, path, status word
// and result per item.
#include <cstdio>

#include "qlib_err.h"
#include "qorv_shareset.h"

int ShareDeletePluginRun(int nStep, SHAREDELETEPLUGIN *pPlugin)
{
    if (!pPlugin || !pPlugin->common.blInit) {
        return -1;
    }
    if (!pPlugin->rgpShares || !pPlugin->pCodes || pPlugin->nItems <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PLUGIN_COMMON_DATA *pData = &pPlugin->common;
    if (QORVPluginSetArgInt(pData, "NITEMS", pPlugin->nItems) != 0 ||
        QORVPluginSetArgInt(pData, "CLEAN_DATA", pPlugin->blCleanData) != 0 ||
        QORVPluginSetArgInt(pData, "RESULT", pPlugin->result) != 0) {
        return -1;
    }
    for (int i = 0; i < pPlugin->nItems; ++i) {
        const QORVSHARE *pShare = pPlugin->rgpShares[i];
        if (!pShare) {
            continue;
        }
        char szName[32];
        char szValue[32];
        snprintf(szName, sizeof(szName), "SHARE_NAME_%d", i + 1);
        if (QORVPluginSetArg(pData, szName, pShare->szName ? pShare->szName : "") != 0) {
            return -1;
        }
        snprintf(szName, sizeof(szName), "SHARE_PATH_%d", i + 1);
        if (QORVPluginSetArg(pData, szName, pShare->szPath ? pShare->szPath : "") != 0) {
            return -1;
        }
        snprintf(szName, sizeof(szName), "SHARE_STATUS_%d", i + 1);
        QORVShareStatusStrGet(pShare->status, szValue, sizeof(szValue));
        if (QORVPluginSetArg(pData, szName, szValue) != 0) {
            return -1;
        }
        snprintf(szName, sizeof(szName), "SHARE_OP_RESULT_%d", i + 1);
        snprintf(szValue, sizeof(szValue), "0x%04X", static_cast<unsigned>(pPlugin->pCodes[i]));
        if (QORVPluginSetArg(pData, szName, szValue) != 0) {
            return -1;
        }
    }
    return QORVPluginAction(nStep, pData);
}
