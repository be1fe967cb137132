// Reads every live record of a pool's meta store into a hash.
#include <fcntl.h>

#include "qlib_err.h"
#include "qorv_poolmeta.h"

// Opens read-only and closes before returning on every path after a successful open; pairs set
// before a failed insert stay in the caller's hash even when -1 comes back.
int QORVSpacePoolMetaEnum(const char *szVgPath, PQLIBSZHASH *ppshMeta)
{
    if (!szVgPath || !ppshMeta || !*ppshMeta) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    SPACE_POOL_META meta = {};
    SPACE_POOL_META_OPS ops = {};
    if (QORVSpacePoolMetaOpen(szVgPath, O_RDONLY, &meta, &ops) != 0) {
        QLIB_LOGERR("Failed to read meta operator: %s, errno=%m", szVgPath);
        return -1;
    }
    int ret = ops.pfnEnum(&meta, ppshMeta);
    if (ret < 0) {
        QLIB_LOGERR("Failed to enum meta from %s", szVgPath);
    }
    QORVSpacePoolMetaClose(&meta);
    return ret < 0 ? -1 : 0;
}
