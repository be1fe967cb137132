// Clears the super block of every disk of a list by writing an all-zero
// record (no magic, version 0), which reads as no block.
#include "qlib_err.h"
#include "qorv_spaceblock.h"

int QORVSpaceDiskBlockRemove(PQLIBSZLIST pslDisks)
{
    QORV_BLOCK *pBlock = QORVSpaceBlockAlloc();
    if (!pBlock) {
        QLIB_LOGERR("Failed to alloc qorv block");
        return -1;
    }
    int ret = QORVSpaceDiskBlockSet(pslDisks, pBlock);
    if (ret != 0) {
        QLIB_LOGERR("Failed to clean qorv block");
    }
    QORVSpaceBlockFree(pBlock);
    return ret;
}
