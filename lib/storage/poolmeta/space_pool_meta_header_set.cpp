// Writes the header of an open pool meta store at the current position;
// callers seek to the start first.
#include "qlib_err.h"
#include "qorv_poolmeta.h"
#include "qorv_poolmeta_int.h"

int QORVSpacePoolMetaHeaderSet(SPACE_POOL_META *pMeta)
{
    if (!pMeta || pMeta->nFd < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The copy stops at the handle's terminator or one byte short of the field, so the zeroed
    // buffer always leaves a terminator, WriteText never refuses it for length, and the padding is
    // zeros.
    char szMagic[POOL_META_MAGIC_SIZE] = {};
    for (int i = 0; i < POOL_META_MAGIC_SIZE - 1 && pMeta->szMagic[i]; ++i) {
        szMagic[i] = pMeta->szMagic[i];
    }
    if (!poolmeta::WriteText(pMeta->nFd, szMagic, POOL_META_MAGIC_SIZE)) {
        QLIB_LOGERR("failed to write magic (%s)", szMagic);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    // Version, then count, each as four big-endian bytes, the order in which
    // QORVSpacePoolMetaHeaderRead reads them back.
    if (!poolmeta::WriteInt(pMeta->nFd, pMeta->nVersion)) {
        QLIB_LOGERR("failed to write version (%u)", pMeta->nVersion);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (!poolmeta::WriteInt(pMeta->nFd, pMeta->nCount)) {
        QLIB_LOGERR("failed to write counts (%u)", pMeta->nCount);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}
