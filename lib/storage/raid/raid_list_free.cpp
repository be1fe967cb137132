// Frees a list of arrays with their records.
#include <cstdlib>

#include "qorv_raid.h"

void QORVRaidListFree(RAID_LIST *pList)
{
    while (pList) {
        RAID_LIST *pNext = pList->pNext;
        QORVRaidInfoFree(pList->pInfo);
        free(pList);
        pList = pNext;
    }
}
