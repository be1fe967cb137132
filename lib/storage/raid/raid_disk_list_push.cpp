// Puts a member node in front of a list.
#include "qlib_err.h"
#include "qorv_raid.h"

int QORVRaidDiskListPush(RAID_DISK **ppList, RAID_DISK *pNode)
{
    if (!ppList || !pNode) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    pNode->pNext = *ppList;
    *ppList = pNode;
    return 0;
}
