// Frees the record of a key in a pool's meta store; a key that is not
// there is no failure.
#include <fcntl.h>

#include "qlib_err.h"
#include "qorv_poolmeta.h"

int QORVSpacePoolMetaDelete(const char *szVgPath, const char *szKey)
{
    if (!szVgPath || !szKey) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    SPACE_POOL_META meta = {};
    SPACE_POOL_META_OPS ops = {};
    if (QORVSpacePoolMetaOpen(szVgPath, O_RDWR, &meta, &ops) != 0) {
        QLIB_LOGERR("Failed to read meta operator: %s, errno=%m", szVgPath);
        return -1;
    }
    int ret = ops.pfnDelete(&meta, szKey);
    if (ret < 0) {
        QLIB_LOGERR("Failed to get meta: %s (key: %s)", szVgPath, szKey);
    }
    QORVSpacePoolMetaClose(&meta);
    return ret < 0 ? -1 : 0;
}
