// A new super-block record: zeroed (version 0) with an empty UUID list.
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_spaceblock.h"

QORV_BLOCK *QORVSpaceBlockAlloc()
{
    QORV_BLOCK *pBlock = static_cast<QORV_BLOCK *>(calloc(1, sizeof(QORV_BLOCK)));
    if (pBlock) {
        pBlock->pslRaidUuids = QLIBCSzListAlloc(128);
    }
    if (!pBlock || !pBlock->pslRaidUuids) {
        QLIB_LOGERR("failed to alloc QORV_BLOCK, errno=%m");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        free(pBlock);
        return nullptr;
    }
    return pBlock;
}
