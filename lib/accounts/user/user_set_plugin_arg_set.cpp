// The variables the "user_set" hooks see, item by item, and their run.
#include <syslog.h>

#include <cstdio>
#include <string>

#include "qlib_err.h"
#include "qorv_plugin.h"
#include "qorv_user.h"

// Sets the hook variables from the context and then runs the action. A missing or uninitialized
// context returns -1 without setting an error, while a bad item array sets ERR_BAD_PARAMETER.
int UserSetPluginArgSet(int nAction, USER_SET_PLUGIN_DATA *pCtx)
{
    if (!pCtx || !pCtx->stPluginCommonData.blInit) {
        return -1;
    }
    if (!pCtx->rgszOldName || !pCtx->rgpUser || pCtx->nItems <= 0 || !pCtx->rgCoreError) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Every item is checked before any variable is set, so a bad item leaves no variables set at
    // all.
    for (int i = 0; i < pCtx->nItems; ++i) {
        if (!pCtx->rgpUser[i] || !pCtx->rgpUser[i]->szName || !pCtx->rgpUser[i]->szName[0]) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
    }
    PLUGIN_COMMON_DATA *pData = &pCtx->stPluginCommonData;
    if (QORVPluginSetArgInt(pData, "NITEMS", pCtx->nItems) != 0) {
        return -1;
    }
    for (int i = 0; i < pCtx->nItems; ++i) {
        const QORVUSER *pUser = pCtx->rgpUser[i];
        // Suffixes are one-based, so item 0 gets USER_NAME_1, UID_1 and so on.
        auto name = [i](const char *szBase) { return std::string(szBase) + "_" + std::to_string(i + 1); };
        // For example, core error 0x1A becomes "0x001A". The longest result, "0xFFFFFFFF", fits in
        // 16 bytes.
        char szCode[16];
        (void)snprintf(szCode, sizeof(szCode), "0x%04X", static_cast<unsigned>(pCtx->rgCoreError[i]));
        // ORIGIN_USER_NAME and EXPIRE_STATE are set only when their strings are present. The first
        // failed set returns -1 and leaves the earlier variables in place.
        if (QORVPluginSetArg(pData, name("USER_NAME").c_str(), pUser->szName) != 0 ||
            QORVPluginSetArg(pData, name("UID").c_str(), std::to_string(static_cast<uint32_t>(pUser->uid)).c_str()) !=
                0 ||
            (pCtx->rgszOldName[i] &&
             QORVPluginSetArg(pData, name("ORIGIN_USER_NAME").c_str(), pCtx->rgszOldName[i]) != 0) ||
            QORVPluginSetArg(pData, name("USER_OP_RESULT").c_str(), szCode) != 0 ||
            (pCtx->rgszExpireState && pCtx->rgszExpireState[i] &&
             QORVPluginSetArg(pData, name("EXPIRE_STATE").c_str(), pCtx->rgszExpireState[i]) != 0) ||
            QORVPluginSetArg(pData, name("USER_EXPIRE").c_str(),
                             std::to_string(static_cast<long>(pUser->iExpireDay)).c_str()) != 0) {
            return -1;
        }
    }
    if (QORVPluginSetArgInt(pData, "RESULT", pCtx->nResult) != 0) {
        return -1;
    }
    return QORVPluginAction(nAction, pData);
}
