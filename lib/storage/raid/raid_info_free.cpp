// Frees an array record with its member list.
#include <cstdlib>

#include "qorv_raid.h"

void QORVRaidInfoFree(RAID_INFO *pInfo)
{
    if (!pInfo) {
        return;
    }
    QORVRaidDiskListFree(pInfo->pDisks);
    free(pInfo);
}
