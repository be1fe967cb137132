// How many members of an array are in any of the given states.
#include "qlib_err.h"
#include "qorv_raid.h"

int QORVRaidDiskCount(RAID_DISK *pList, int nStateMask)
{
    if (!pList) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    int nCount = 0;
    for (RAID_DISK *pNode = pList; pNode; pNode = pNode->pNext) {
        if (pNode->nState & nStateMask) {
            ++nCount;
        }
    }
    return nCount;
}
