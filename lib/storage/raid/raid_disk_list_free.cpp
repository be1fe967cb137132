// Frees a member list.
#include <cstdlib>

#include "qorv_raid.h"

void QORVRaidDiskListFree(RAID_DISK *pList)
{
    while (pList) {
        RAID_DISK *pNext = pList->pNext;
        free(pList);
        pList = pNext;
    }
}
