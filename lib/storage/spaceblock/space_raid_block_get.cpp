// The super block of an array: the first member disk, in member order,
// that carries one. A member that cannot be read is passed over, since any
// member of a healthy array holds the same block.
#include "qlib_err.h"
#include "qorv_spaceblock.h"

int QORVSpaceRaidBlockGet(const RAID_INFO *pRaid, QORV_BLOCK *pBlock)
{
    if (!pRaid || !pBlock) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    for (const RAID_DISK *pDisk = pRaid->pDisks; pDisk; pDisk = pDisk->pNext) {
        int ret = QORVSpaceDiskBlockGet(pDisk->szName, pBlock);
        if (ret == 1) {
            return 1;
        }
        if (ret < 0) {
            QLIB_LOGERR("Failed to get QORV-block of '%s'", pDisk->szName);
        }
    }
    return 0;
}
