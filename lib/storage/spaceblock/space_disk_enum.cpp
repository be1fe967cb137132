// The disks a space lies on, each once and without partition number: what
// its super block is written to and cleared from.
#include <cstring>

#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_spaceblock.h"

namespace
{

// Adds the disk of a member or device name once, cut to the list's width.
int AddDisk(PQLIBSZLIST *ppslDisks, const char *szName)
{
    char szCut[64];
    if (QORVDiskPartitionNumRemove(szName, szCut, sizeof(szCut)) != 0) {
        return 0;
    }
    szCut[QORV_BLOCK_DISK_NAME_SIZE - 1] = '\0';
    if (!*szCut || QLIBCSzListFind(*ppslDisks, szCut) >= 0) {
        return 0;
    }
    return QLIBCSzListPush(ppslDisks, szCut) < 0 ? -1 : 0;
}

} // namespace

int QORVSpaceDiskEnum(const SPACE_INFO *pSpace, PQLIBSZLIST *ppslDisks)
{
    if (!pSpace || !ppslDisks || !*ppslDisks) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if ((*ppslDisks)->sortMode != QLIBSZLIST_SORT_CASE && QLIBCSzListSort(*ppslDisks, QLIBSZLIST_SORT_CASE) != 0) {
        return -1;
    }
    if (pSpace->nKind == SPACE_KIND_DISK) {
        if (AddDisk(ppslDisks, pSpace->szPath) < 0) {
            return -1;
        }
    } else {
        for (const RAID_LIST *pNode = pSpace->pRaidList; pNode; pNode = pNode->pNext) {
            for (const RAID_DISK *pDisk = pNode->pInfo ? pNode->pInfo->pDisks : nullptr; pDisk; pDisk = pDisk->pNext) {
                if (AddDisk(ppslDisks, pDisk->szName) < 0) {
                    return -1;
                }
            }
        }
    }
    return static_cast<int>((*ppslDisks)->nItem);
}
