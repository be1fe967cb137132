// Takes one space apart from the top down: its virtual layers (for a pool,
// those of each of its volumes and targets), then the logical volume that
// carries it in a pool, or its own volume group, md arrays and super
// blocks; the space map is then rebuilt from what the disks still say.
// A failing step stops the deletion and keeps everything after it.
#include <cstring>
#include <memory>

#include "qlib_err.h"
#include "qorv_lvm.h"
#include "qorv_raid.h"
#include "qorv_space.h"
#include "qorv_spaceblock.h"
#include "qorv_vspace.h"

namespace
{

int LayersDelete(SPACE_INFO *pSpace, const char *szPath)
{
    if (QORVVirtualSpaceDeleteAll(pSpace, nullptr, 0) != 0) {
        QLIB_LOGERR("failed to delete virtual space on %s. [0x%04X %s:%d]", szPath, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    return 0;
}

// The layers of every volume and target cut from the pool.
int PoolLayersDelete(SPACE_INFO *pPool)
{
    if (!pPool->pVgInfo) {
        QLIB_LOGERR("space %s has no VG", pPool->szPath);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    for (const LVM_LV_INFO *pLv = pPool->pVgInfo->pLvList; pLv; pLv = pLv->pNext) {
        SPACE_INFO *pList = nullptr;
        int nFound = QORVSpaceInfoGet(pLv->szPath, &pList);
        std::unique_ptr<SPACE_INFO, decltype(&QORVSpaceInfoFree)> list(pList, &QORVSpaceInfoFree);
        if (nFound > 0 && pList && LayersDelete(pList, pLv->szPath) != 0) {
            return -1;
        }
    }
    return 0;
}

int OwnStorageRemove(SPACE_INFO *pSpace)
{
    if (pSpace->pVgInfo && QORVLvmRemove(pSpace->pVgInfo->szPath, pSpace->pVgInfo->pslPvNames) != 0) {
        QLIB_LOGERR("failed to remove lvm on %s (0x%X)", pSpace->pVgInfo->szPath, QLIBCErrGet());
        return -1;
    }
    for (const RAID_LIST *pRaid = pSpace->pRaidList; pRaid; pRaid = pRaid->pNext) {
        if (!pRaid->pInfo) {
            continue;
        }
        QORVLvmRmLvpath(pRaid->pInfo->szPath);
        if (QORVRaidRemove(pRaid->pInfo) != 0) {
            QLIB_LOGERR("failed to remove %s (0x%X)", pRaid->pInfo->szPath, QLIBCErrGet());
            return -1;
        }
        QORVLvmRemoveAll();
    }
    if (QORVSpaceBlockRemove(pSpace) != 0) {
        QLIB_LOGERR("failed to remove qorv block on space '%s'", pSpace->szPath);
    }
    return 0;
}

} // namespace

int SpaceDeleteOne(SPACE_INFO *pSpace)
{
    if (!pSpace) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    switch (pSpace->nType) {
    case SPACE_TYPE_VOLUME:
    case SPACE_TYPE_ISCSI:
    case SPACE_TYPE_UNUSED:
        if (LayersDelete(pSpace, pSpace->szPath) != 0) {
            return -1;
        }
        break;
    case SPACE_TYPE_SSD_CACHE:
        break;
    case SPACE_TYPE_POOL:
        if (PoolLayersDelete(pSpace) != 0) {
            return -1;
        }
        break;
    default:
        QLIB_LOGERR("unknown space type : %d of space %s", pSpace->nType, pSpace->szPath);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (strcmp(pSpace->szPath, pSpace->szDevice) == 0) {
        if (OwnStorageRemove(pSpace) != 0) {
            return -1;
        }
    } else if (QORVSpacePoolLvDelete(pSpace->szDevice, pSpace) != 0) {
        return -1;
    }
    if (QORVSpaceMapFileDump() < 0) {
        QLIB_LOGERR("failed to re-dump files of space");
    }
    return 0;
}
