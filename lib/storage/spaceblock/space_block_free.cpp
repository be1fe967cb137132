// Releases a super-block record with its UUID list.
#include <cstdlib>

#include "qorv_spaceblock.h"

void QORVSpaceBlockFree(QORV_BLOCK *pBlock)
{
    if (!pBlock) {
        return;
    }
    QLIBCSzListFree(pBlock->pslRaidUuids);
    free(pBlock);
}
