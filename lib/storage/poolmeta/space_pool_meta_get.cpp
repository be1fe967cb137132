// Looks up one record of a pool's meta store: the value of a key, or the
// key of a value. A miss empties the caller's buffer, so no text left in
// it from before is taken for the answer (discovery names targets by it).
#include <fcntl.h>

#include "qlib_err.h"
#include "qorv_poolmeta.h"

int QORVSpacePoolMetaGet(const char *szVgPath, const SPACE_POOL_META_PAIR *pPair, char *szBuf, int cbBuf)
{
    if (!szVgPath || !pPair || !szBuf || cbBuf <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!pPair->szKey && !pPair->szValue) {
        return 0;
    }
    SPACE_POOL_META meta = {};
    SPACE_POOL_META_OPS ops = {};
    if (QORVSpacePoolMetaOpen(szVgPath, O_RDONLY, &meta, &ops) != 0) {
        QLIB_LOGERR("Failed to read meta operator: %s", szVgPath);
        return -1;
    }
    int ret;
    if (pPair->szKey) {
        ret = ops.pfnGetValue(&meta, pPair->szKey, szBuf, cbBuf);
        if (ret < 0) {
            QLIB_LOGERR("Failed to get meta: %s (key: %s)", szVgPath, pPair->szKey);
        }
    } else {
        ret = ops.pfnGetKey(&meta, pPair->szValue, szBuf, cbBuf);
        if (ret < 0) {
            QLIB_LOGERR("Failed to get meta: %s (value: %s)", szVgPath, pPair->szValue);
        }
    }
    QORVSpacePoolMetaClose(&meta);
    if (ret == 0) {
        szBuf[0] = '\0';
    }
    return ret < 0 ? -1 : 0;
}
