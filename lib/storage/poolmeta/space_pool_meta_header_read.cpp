// Reads the header of a pool meta store: magic, version and the count of
// live records.
#include "qlib_err.h"
#include "qorv_poolmeta.h"
#include "qorv_poolmeta_int.h"

int QORVSpacePoolMetaHeaderRead(int fd, SPACE_POOL_META *pHeader)
{
    if (fd < 0 || !pHeader) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szMagic[POOL_META_MAGIC_SIZE + 1];
    if (!poolmeta::ReadText(fd, szMagic, POOL_META_MAGIC_SIZE)) {
        QLIB_LOGERR("failed to read magic");
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    // The record keeps the field's width; a full field loses its last byte.
    szMagic[POOL_META_MAGIC_SIZE - 1] = '\0';
    for (int i = 0; i < POOL_META_MAGIC_SIZE; ++i) {
        pHeader->szMagic[i] = szMagic[i];
    }
    if (!poolmeta::ReadInt(fd, &pHeader->nVersion)) {
        QLIB_LOGERR("failed to read version");
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    if (!poolmeta::ReadInt(fd, &pHeader->nCount)) {
        QLIB_LOGERR("failed to read counts");
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    return 0;
}
