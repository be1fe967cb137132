// Rebuilds the space map from what the disks say: every md array the
// kernel runs (but the system's md0 and md1) is placed by the super block
// its members carry, arrays of one volume group become one space, groups
// are completed from vgs and their pool meta stores, and where an array
// cannot speak for itself the space the previous map knew over it is
// kept. Space deletion runs it after every deletion.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_lock.h"
#include "qlib_szhash.h"
#include "qorv_disk.h"
#include "qorv_fs.h"
#include "qorv_poolmeta.h"
#include "qorv_space.h"
#include "qorv_space_int.h"
#include "qorv_spaceblock.h"

namespace
{

// The path of the data partition a model without RAID keeps its data on.
constexpr size_t kDataDevPathSize = 64;

// Everything one run holds, released however it ends.
struct DumpState {
    SPACE_INFO *pChain = nullptr;
    SPACE_META *pMeta = nullptr;
    LVM_VG_SB_LIST *pVgs = nullptr;
    RAID_LIST *pRaids = nullptr;
    QORV_BLOCK *pBlock = nullptr;
    DumpState() = default;
    DumpState(const DumpState &) = delete;
    DumpState &operator=(const DumpState &) = delete;
    ~DumpState()
    {
        QORVSpaceInfoFree(pChain);
        SpaceMetaFree(pMeta);
        QORVLvmVgSbListFree(pVgs);
        QORVRaidListFree(pRaids);
        QORVSpaceBlockFree(pBlock);
    }
};

// False when the text does not fit: a cut path or reference would name
// another space in the map, whose deletion acts on what the map names.
[[nodiscard]] bool Copy(char *szDst, size_t cbDst, const char *szSrc)
{
    return QLIBCCopyOut(szDst, cbDst, szSrc) == 0;
}

// Appends at the tail, so a space lists its arrays in the order found.
bool RaidAppend(SPACE_INFO *pSpace, const RAID_INFO *pRaid)
{
    RAID_INFO *pDup = QORVRaidInfoDup(pRaid);
    if (!pDup) {
        QLIB_LOGERR("failed to dup RAID");
        return false;
    }
    if (!pSpace->pRaidList) {
        if (QORVRaidListPush(&pSpace->pRaidList, pDup) == 0) {
            return true;
        }
    } else {
        RAID_LIST *pTail = pSpace->pRaidList;
        while (pTail->pNext) {
            pTail = pTail->pNext;
        }
        if (QORVRaidListPush(&pTail, pDup) == 0) {
            return true;
        }
    }
    QLIB_LOGERR("Failed to push RAID info [%s] into list, errno=%m", pRaid->szPath);
    QORVRaidInfoFree(pDup);
    return false;
}

// A model without RAID keeps its data on the first data partition.
int SingleVolumeAdd(DumpState &state)
{
    char szDev[kDataDevPathSize] = "";
    if (QORVDiskFirstDataDevicePathGet(szDev, sizeof(szDev)) != 0) {
        QLIB_LOGERR("unable to get data partition");
        return -1;
    }
    if (QORVDiskIsExist(szDev) != 1 || QORVFSGetExtType(szDev) < 0) {
        QLIB_LOG(LOG_DEBUG, "%s not exist or qorv block not found", szDev);
        return 0;
    }
    SPACE_INFO *pSpace = QORVSpaceInfoAlloc();
    if (!pSpace) {
        QLIB_LOGERR("Failed to alloc space file obj");
        return -1;
    }
    pSpace->nType = SPACE_TYPE_VOLUME;
    if (!Copy(pSpace->szPath, sizeof(pSpace->szPath), szDev) ||
        !Copy(pSpace->szDevice, sizeof(pSpace->szDevice), szDev) ||
        !Copy(pSpace->szReference, sizeof(pSpace->szReference), "/volume1") ||
        QORVSpaceInfoPush(&state.pChain, pSpace) != 0) {
        QLIB_LOGERR("Failed to push map object");
        QORVSpaceInfoFree(pSpace);
        return -1;
    }
    return 1;
}

// Arrays above 100 carry no super block: the block is made from the array
// itself and the group vgs says it belongs to. False to skip the array.
bool HighArrayBlock(DumpState &state, const RAID_INFO *pRaid, int nMd)
{
    QORV_BLOCK *pBlock = state.pBlock;
    pBlock->nSpaceType = SPACE_TYPE_VOLUME;
    QLIBCSzListPush(&pBlock->pslRaidUuids, pRaid->szUuid);
    LVM_VG_SB_KEY key = {nullptr, pRaid->szPath};
    LVM_VG_SB *pVgSb = nullptr;
    int ret = QORVLvmVgSbListSearch(state.pVgs, &key, &pVgSb);
    if (ret < 0) {
        QLIB_LOGERR("Failed to search LVM sb of '%s'", pRaid->szPath);
        return false;
    }
    if (ret == 0) {
        (void)snprintf(pBlock->szReference, sizeof(pBlock->szReference), "/volumeX%d", nMd - 100);
        return true;
    }
    int nVg = 0;
    char chEnd = '\0';
    if (sscanf(pVgSb->szPath, "/dev/vg%d%c", &nVg, &chEnd) != 1) {
        QLIB_LOGERR("bad vg path: '%s'", pVgSb->szPath);
        return false;
    }
    pBlock->blHasLvm = 1;
    if (!Copy(pBlock->szVgPath, sizeof(pBlock->szVgPath), pVgSb->szPath) ||
        !Copy(pBlock->szVgUuid, sizeof(pBlock->szVgUuid), pVgSb->szUuid)) {
        QLIB_LOGERR("vg path or uuid too long: '%s'", pVgSb->szPath);
        return false;
    }
    pBlock->nPvCount = pVgSb->pslPvNames ? pVgSb->pslPvNames->nItem : 0;
    (void)snprintf(pBlock->szReference, sizeof(pBlock->szReference), "/volume%d", nVg);
    return true;
}

// The group record of a new space: from the block, completed from vgs when
// vgs lists the group (else crashed).
LVM_VG_INFO *GroupRecord(const QORV_BLOCK *pBlock, const LVM_VG_SB *pVgSb)
{
    LVM_VG_INFO *pVg = QORVLvmVgInfoAlloc();
    if (!pVg) {
        QLIB_LOGERR("Failed to alloc LVM VG info, errno=%m");
        return nullptr;
    }
    if (!Copy(pVg->szPath, sizeof(pVg->szPath), pBlock->szVgPath) ||
        !Copy(pVg->szName, sizeof(pVg->szName),
              strncmp(pBlock->szVgPath, "/dev/", 5) == 0 ? pBlock->szVgPath + 5 : "") ||
        !Copy(pVg->szUuid, sizeof(pVg->szUuid), pBlock->szVgUuid)) {
        QLIB_LOGERR("vg path or uuid too long: '%s'", pBlock->szVgPath);
        QORVLvmVgInfoFree(pVg);
        return nullptr;
    }
    pVg->nDesignedPvCount = static_cast<int>(pBlock->nPvCount);
    pVg->nStatus = LVM_VG_STATUS_CRASHED;
    if (!pVgSb) {
        return pVg;
    }
    pVg->nStatus = LVM_VG_STATUS_NORMAL;
    pVg->ullTotalSize = pVgSb->ullSize;
    pVg->ullFreeSize = pVgSb->ullFree;
    pVg->ullPeSize = pVgSb->ullExtentSize;
    pVg->pLvList = QORVLvmLvInfoListDup(pVgSb->pLvList);
    for (LVM_LV_INFO *pLv = pVg->pLvList; pLv; pLv = pLv->pNext) {
        SPACE_POOL_LV_CONTEXT context = {pBlock, pLv->szName, pBlock->szVgPath};
        int nKind = 0;
        if (QORVSpacePoolLvNameParse(&context, pLv->szReference, sizeof(pLv->szReference), &nKind) == 0) {
            pLv->nKind = nKind;
        } else {
            // What the name does not tell stays out of the map.
            pLv->szReference[0] = '\0';
            pLv->nKind = 0;
        }
    }
    return pVg;
}

// A new space for an array and its block. Null to skip the array.
SPACE_INFO *SpaceMake(const QORV_BLOCK *pBlock, const RAID_INFO *pRaid, const LVM_VG_SB *pVgSb)
{
    std::unique_ptr<SPACE_INFO, decltype(&QORVSpaceInfoFree)> space(QORVSpaceInfoAlloc(), QORVSpaceInfoFree);
    if (!space) {
        return nullptr;
    }
    SPACE_INFO *pSpace = space.get();
    pSpace->nType = static_cast<int>(pBlock->nSpaceType);
    std::string reference;
    switch (pSpace->nType) {
    case SPACE_TYPE_SSD_CACHE:
        reference = std::string("@ssd_cache:") + pBlock->szReference;
        break;
    case SPACE_TYPE_UNUSED:
        reference = "@unused";
        break;
    case SPACE_TYPE_POOL:
        reference = "@storage_pool";
        break;
    default:
        reference = pBlock->szReference;
        break;
    }
    if (!Copy(pSpace->szReference, sizeof(pSpace->szReference), reference.c_str())) {
        QLIB_LOGERR("reference too long: '%s'", reference.c_str());
        return nullptr;
    }
    if (!RaidAppend(pSpace, pRaid)) {
        return nullptr;
    }
    std::string path;
    if (pBlock->blHasLvm) {
        pSpace->pVgInfo = GroupRecord(pBlock, pVgSb);
        if (!pSpace->pVgInfo) {
            return nullptr;
        }
        switch (pSpace->nType) {
        case SPACE_TYPE_POOL:
            path = pBlock->szVgPath;
            break;
        case SPACE_TYPE_VOLUME:
        case SPACE_TYPE_ISCSI:
        case SPACE_TYPE_SSD_CACHE:
        case SPACE_TYPE_UNUSED:
            path = std::string(pBlock->szVgPath) + "/lv";
            break;
        default:
            QLIB_LOGERR("unknown space type: %d", pSpace->nType);
            break;
        }
    } else {
        path = pRaid->szPath;
    }
    if (!Copy(pSpace->szPath, sizeof(pSpace->szPath), path.c_str()) ||
        !Copy(pSpace->szDevice, sizeof(pSpace->szDevice), path.c_str())) {
        QLIB_LOGERR("path too long: '%s'", path.c_str());
        return nullptr;
    }
    return space.release();
}

// The descriptions of a pool's volumes, from its meta store.
void PoolVolumeMetaCollect(const SPACE_INFO *pSpace, SPACE_META **ppMeta)
{
    PQLIBSZHASH pshMeta = QLIBCSzHashAlloc(1024);
    if (!pshMeta) {
        QLIB_LOGERR("failed to alloc hash");
        return;
    }
    PQLIBSZLIST pslKeys = nullptr;
    if (QORVSpacePoolMetaEnum(pSpace->szPath, &pshMeta) != 0) {
        QLIB_LOGERR("failed to enum pool meta of '%s'", pSpace->szPath);
    } else if (!(pslKeys = QLIBCSzListAlloc(512))) {
        QLIB_LOGERR("failed to alloc list");
    } else if (QLIBCSzHashEnumKey(pshMeta, &pslKeys) < 0) {
        QLIB_LOGERR("failed to enum key of hash");
    } else {
        for (uint32_t i = 0; i < pslKeys->nItem; ++i) {
            const char *szKey = QLIBCSzListGet(pslKeys, static_cast<int>(i));
            if (!szKey || strncmp(szKey, "volume_", 7) != 0) {
                continue;
            }
            SPACE_META *pMeta = SpaceMetaAlloc();
            if (!pMeta) {
                QLIB_LOGERR("failed to alloc space meta, errno=%m");
                break;
            }
            const char *szDesc = QLIBCSzHashGetValue(pshMeta, szKey);
            if (!Copy(pMeta->szPath, sizeof(pMeta->szPath), (std::string(pSpace->szPath) + "/" + szKey).c_str()) ||
                !Copy(pMeta->szDesc, sizeof(pMeta->szDesc), szDesc ? szDesc : "")) {
                QLIB_LOGERR("meta of '%s/%s' does not fit", pSpace->szPath, szKey);
                SpaceMetaFree(pMeta);
                continue;
            }
            QORVSpaceMetaPush(ppMeta, pMeta);
        }
    }
    QLIBCSzListFree(pslKeys);
    QLIBCSzHashFree(pshMeta);
}

// Places one array: 1 when a space was added to the chain, 0 otherwise.
int ArrayPlace(DumpState &state, RAID_INFO *pRaid)
{
    SPACE_INFO *pSpace = nullptr;
    if (!pRaid->pDisks) {
        if (space::SpaceMapKnownSpaceTake(pRaid, state.pChain, &pSpace) == 1) {
            QORVSpaceInfoPush(&state.pChain, pSpace);
            return 1;
        }
        return 0;
    }
    char szUuid[RAID_UUID_SIZE] = "";
    if (QORVRaidUuidGet(pRaid->szPath, szUuid, sizeof(szUuid)) != 1) {
        return 0;
    }
    if (!Copy(pRaid->szUuid, sizeof(pRaid->szUuid), szUuid)) {
        return 0;
    }
    QORV_BLOCK *pBlock = state.pBlock;
    QORVSpaceBlockReset(pBlock);
    int nMd = 0;
    char chEnd = '\0';
    if (sscanf(pRaid->szPath, "/dev/md%d%c", &nMd, &chEnd) != 1) {
        QLIB_LOGERR("Failed to get mdId: %s", pRaid->szPath);
        return 0;
    }
    if (nMd <= 100) {
        int ret = QORVSpaceRaidBlockGet(pRaid, pBlock);
        if (ret != 1) {
            QLIB_LOGERR("Failed to get QORV-block of '%s', ret=%d", pRaid->szPath, ret);
            QLIB_LOGERR("Failed to get qorv block: %s", pRaid->szPath);
            return 0;
        }
    } else if (!HighArrayBlock(state, pRaid, nMd)) {
        return 0;
    }

    const LVM_VG_SB *pVgSb = nullptr;
    if (pBlock->blHasLvm) {
        SPACE_FILTER filter = {};
        filter.szUuid = pBlock->szVgUuid;
        SPACE_INFO *pSame = nullptr;
        if (QORVSpaceInfoSearch(state.pChain, &filter, &pSame) == 1) {
            RaidAppend(pSame, pRaid);
            return 0;
        }
        LVM_VG_SB_KEY key = {pBlock->szVgUuid, nullptr};
        LVM_VG_SB *pFound = nullptr;
        if (pBlock->szVgUuid[0] && QORVLvmVgSbListSearch(state.pVgs, &key, &pFound) == 1) {
            pVgSb = pFound;
        } else if (space::SpaceMapKnownSpaceTake(pRaid, state.pChain, &pSpace) != 1) {
            pSpace = nullptr;
        }
    }
    if (!pSpace) {
        pSpace = SpaceMake(pBlock, pRaid, pVgSb);
        if (!pSpace) {
            return 0;
        }
    }
    if (pSpace->nType == SPACE_TYPE_POOL) {
        PoolVolumeMetaCollect(pSpace, &state.pMeta);
    }
    if (pSpace->nType == SPACE_TYPE_POOL || pSpace->nType == SPACE_TYPE_VOLUME || pSpace->nType == SPACE_TYPE_ISCSI ||
        pSpace->nType == SPACE_TYPE_UNUSED) {
        space::SpaceMapMetaCollect(pSpace, pBlock, &state.pMeta);
    }
    QORVSpaceInfoPush(&state.pChain, pSpace);
    return 1;
}

} // namespace

int QORVSpaceMapFileDump()
{
    DumpState state;
    int cSpaces = 0;
    if (!QLIBCConfSupportRaid()) {
        cSpaces = SingleVolumeAdd(state);
        if (cSpaces < 0) {
            return -1;
        }
    }
    if (QORVLvmVgSbEnum(&state.pVgs) < 0) {
        QLIB_LOGERR("Failed to enum LVM VG list");
        return -1;
    }
    if (QORVRaidInfoEnum(&state.pRaids) > 0) {
        state.pBlock = QORVSpaceBlockAlloc();
        if (!state.pBlock) {
            QLIB_LOGERR("Failed to alloc space block");
            return -1;
        }
        for (RAID_LIST *pNode = state.pRaids; pNode; pNode = pNode->pNext) {
            RAID_INFO *pRaid = pNode->pInfo;
            if (!pRaid || strcmp(pRaid->szPath, "/dev/md0") == 0 || strcmp(pRaid->szPath, "/dev/md1") == 0) {
                continue;
            }
            cSpaces += ArrayPlace(state, pRaid);
        }
    }
    if (QORVSpaceMapFileWrite(state.pChain, state.pMeta) != 0) {
        return -1;
    }
    return cSpaces;
}
