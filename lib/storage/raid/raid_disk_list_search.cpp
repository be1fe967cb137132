// Whether a member of an array lies on a given disk: "sdb" and "sdb5" both
// find the member /dev/sdb3. Names are compared without "/dev/" and cut at
// their first digit.
#include <cstring>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_raid.h"

int QORVRaidDiskListSearch(RAID_DISK *pList, const char *szName, RAID_DISK **ppNode)
{
    if (!szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szDisk[64];
    if (QORVDiskPartitionNumRemove(storage::WithoutDev(szName), szDisk, sizeof(szDisk)) != 0) {
        return -1;
    }
    for (RAID_DISK *pNode = pList; pNode; pNode = pNode->pNext) {
        char szMemberDisk[64];
        if (QORVDiskPartitionNumRemove(storage::WithoutDev(pNode->szName), szMemberDisk, sizeof(szMemberDisk)) != 0) {
            continue;
        }
        if (strcmp(szMemberDisk, szDisk) == 0) {
            if (ppNode) {
                *ppNode = pNode;
            }
            return 1;
        }
    }
    return 0;
}
