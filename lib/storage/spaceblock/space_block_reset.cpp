// Clears a super-block record for a new space or a new read: version 4,
// every text and number cleared, the UUID list emptied but kept.
#include <cstring>

#include "qorv_spaceblock.h"

void QORVSpaceBlockReset(QORV_BLOCK *pBlock)
{
    if (!pBlock) {
        return;
    }
    PQLIBSZLIST pslUuids = pBlock->pslRaidUuids;
    memset(pBlock, 0, sizeof(*pBlock));
    pBlock->nVersion = QORV_BLOCK_VERSION;
    pBlock->pslRaidUuids = pslUuids ? QLIBCSzListReset(pslUuids) : QLIBCSzListAlloc(128);
}
