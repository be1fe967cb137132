// The "share_delete" hooks: one numbered set of name, path, status word
// and result per item.
#include <cstdio>
#include <string>

#include "qlib_err.h"
#include "qorv_shareset.h"

// Sets NITEMS, CLEAN_DATA and RESULT, then the variables of each item under the number i+1, and
// runs step nStep. The first variable that cannot be set ends the call with -1 before any hook
// runs.
int ShareDeletePluginRun(int nStep, SHAREDELETEPLUGIN *pPlugin)
{
    // A hook set that was never initialised fails without touching the error record.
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
        // A null record is skipped and leaves a gap in the numbering. For example, with item 2
        // null, SHARE_NAME_1 and SHARE_NAME_3 are set but item 3 is not renumbered to 2.
        if (!pShare) {
            continue;
        }
        const std::string number = std::to_string(i + 1);
        char szValue[32];
        if (QORVPluginSetArg(pData, ("SHARE_NAME_" + number).c_str(), pShare->szName ? pShare->szName : "") != 0) {
            return -1;
        }
        if (QORVPluginSetArg(pData, ("SHARE_PATH_" + number).c_str(), pShare->szPath ? pShare->szPath : "") != 0) {
            return -1;
        }
        QORVShareStatusStrGet(pShare->status, szValue, sizeof(szValue));
        if (QORVPluginSetArg(pData, ("SHARE_STATUS_" + number).c_str(), szValue) != 0) {
            return -1;
        }
        // Ten characters at most: the buffer holds any code.
        (void)snprintf(szValue, sizeof(szValue), "0x%04X", static_cast<unsigned>(pPlugin->pCodes[i]));
        if (QORVPluginSetArg(pData, ("SHARE_OP_RESULT_" + number).c_str(), szValue) != 0) {
            return -1;
        }
    }
    // The result is the hook action's own.
    return QORVPluginAction(nStep, pData);
}
