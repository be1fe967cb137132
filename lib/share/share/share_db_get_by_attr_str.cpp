// The first share, in key order from the handle's cursor, whose folder
// holds a path: the share's path followed in the given path by "/" or its
// end, so "/volume1/publicity" is not in the share at "/volume1/public".
#include <cstring>

#include "qlib_err.h"
#include "qorv_share.h"

int QORVShareDBGetByAttrStr(PQORVSHAREDB pShareDb, const char *szShareAttr, int iAttr, PQORVSHARE *ppShare)
{
    const struct {
        bool blOk;
        const char *szCond;
    } rgCheck[] = {
        {pShareDb != nullptr, "((void *)0) != pShareDb"},
        {szShareAttr != nullptr, "((void *)0) != szShareAttr"},
        {ppShare != nullptr, "NULL != ppShare"},
    };
    for (const auto &check : rgCheck) {
        if (!check.blOk) {
            QLIB_LOG_INVALID_ARG(check.szCond, 0);
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
    }
    if (iAttr != QORV_SHARE_ATTR_PATH) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const size_t cchAttr = strlen(szShareAttr);
    for (;;) {
        if (QORVShareDBCursorGet(pShareDb, ppShare) != 0) {
            if (QLIBCErrGet() == ERR_DB_END) {
                QLIB_ERR_SET(ERR_NO_SUCH_SHARE);
            }
            return -1;
        }
        const char *szPath = (*ppShare)->szPath;
        size_t cchPath = strlen(szPath);
        if (cchPath <= cchAttr && strncmp(szShareAttr, szPath, cchPath) == 0 &&
            (szShareAttr[cchPath] == '/' || szShareAttr[cchPath] == '\0')) {
            return 0;
        }
    }
}
