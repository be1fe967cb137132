// The pieces of the space enumeration; see qorv_space_int.h.
#include "qorv_space_int.h"

#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_szlist.h"
#include "qorv_disk.h"
#include "qorv_fs.h"

namespace space
{

namespace
{

// An empty prefix matches every string. sz must not be null.
bool StartsWith(const char *sz, const char *szPrefix)
{
    return strncmp(sz, szPrefix, strlen(szPrefix)) == 0;
}

// Appends a record at the tail, so a list keeps the order it was read in.
bool RaidAppend(RAID_LIST **ppList, RAID_INFO *pInfo)
{
    // calloc leaves pNext null, so the new node ends the list. On failure pInfo is not taken, and
    // each caller frees it itself.
    auto *pNode = static_cast<RAID_LIST *>(calloc(1, sizeof(RAID_LIST)));
    if (!pNode) {
        QLIB_LOGERR("failed to alloc, errno=%m");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return false;
    }
    pNode->pInfo = pInfo;
    // The walk to the tail makes each append linear in the list length.
    RAID_LIST **ppLink = ppList;
    while (*ppLink) {
        ppLink = &(*ppLink)->pNext;
    }
    *ppLink = pNode;
    return true;
}

// Takes pDisk into the member list of pInfo, at its end.
void MemberAppend(RAID_INFO *pInfo, RAID_DISK *pDisk)
{
    RAID_DISK **ppLink = &pInfo->pDisks;
    while (*ppLink) {
        ppLink = &(*ppLink)->pNext;
    }
    // The disk may be a memcpy of a node in another list (see RaidDup). Its old pNext would
    // otherwise chain that list onto this one.
    pDisk->pNext = nullptr;
    *ppLink = pDisk;
}

// A deep copy of an array record whose members keep their order.
RAID_INFO *RaidDup(const RAID_INFO *pInfo)
{
    // From here any early return hands the partial copy to QORVRaidInfoFree.
    std::unique_ptr<RAID_INFO, decltype(&QORVRaidInfoFree)> copy(QORVRaidInfoAlloc(), QORVRaidInfoFree);
    if (!copy) {
        return nullptr;
    }
    memcpy(copy.get(), pInfo, sizeof(RAID_INFO));
    // memcpy also copied the source's member pointer. It is cleared so that the copy gets its own
    // members and never shares the source's.
    copy->pDisks = nullptr;
    for (const RAID_DISK *pDisk = pInfo->pDisks; pDisk; pDisk = pDisk->pNext) {
        auto *pNew = static_cast<RAID_DISK *>(malloc(sizeof(RAID_DISK)));
        if (!pNew) {
            QLIB_LOGERR("failed to alloc, errno=%m");
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        memcpy(pNew, pDisk, sizeof(RAID_DISK));
        MemberAppend(copy.get(), pNew);
    }
    return copy.release();
}

// N of "/dev/mdN"; false for any other path ("/dev/md_d1" included).
bool MdNumber(const char *szPath, long *pnNumber)
{
    // For example "/dev/md127" gives 127, while "/dev/md", "/dev/md1p1" and "/dev/md_d1" give
    // false because their digit run is empty or has more after it.
    if (!StartsWith(szPath, "/dev/md")) {
        return false;
    }
    const char *szDigits = szPath + strlen("/dev/md");
    size_t cch = strspn(szDigits, "0123456789");
    // At most 9 digits keeps the value far inside the range of long, so strtol cannot overflow.
    if (cch == 0 || cch > 9 || szDigits[cch] != '\0') {
        return false;
    }
    *pnNumber = strtol(szDigits, nullptr, 10);
    return true;
}

// Counts only nodes that carry a record. A node with a null pInfo is not an array.
int ArrayCount(const SPACE_INFO *pSpace)
{
    int n = 0;
    for (const RAID_LIST *r = pSpace->pRaidList; r; r = r->pNext) {
        n += r->pInfo != nullptr;
    }
    return n;
}

// Only the head node is looked at, so this is null when that node has no record, even if later
// nodes have one.
const RAID_INFO *FirstArray(const SPACE_INFO *pSpace)
{
    return pSpace->pRaidList ? pSpace->pRaidList->pInfo : nullptr;
}

void FillSize(SPACE_INFO *pCopy, const SPACE_INFO *pParsed)
{
    // Volume-like spaces take the group total when the parsed space has a group, and otherwise the
    // size of their own device. A failed size lookup keeps the size copied from the parsed record.
    // pParsed is read because the copy may have been made without its group.
    switch (pCopy->nType) {
    case SPACE_TYPE_VOLUME:
    case SPACE_TYPE_ISCSI:
    case SPACE_TYPE_SSD_CACHE:
    case SPACE_TYPE_UNUSED:
        if (pParsed->pVgInfo) {
            pCopy->ullSize = pParsed->pVgInfo->ullTotalSize;
        } else {
            uint64_t ullSize = 0;
            if (QORVSpaceDeviceSizeGet(pCopy->szPath, &ullSize) == 0) {
                pCopy->ullSize = ullSize;
            }
        }
        break;
    case SPACE_TYPE_POOL:
        // Pools get a size only from their group. Without one, the copied size stays.
        if (pParsed->pVgInfo) {
            pCopy->ullSize = pParsed->pVgInfo->ullTotalSize;
        }
        break;
    default:
        QLIB_LOGERR("bad space type: %d", pCopy->nType);
        break;
    }
}

// How the space is built on the disks; the first rule that applies wins.
void FillKind(SPACE_INFO *pCopy, const SPACE_INFO *pParsed)
{
    // Example: arrays /dev/md1 and /dev/md256 set both flags and give MD_MIXED_100. /dev/md256
    // alone gives MD_ABOVE_100. Paths that are not "/dev/mdN" set neither flag.
    bool blAbove100 = false;
    bool blAtMost100 = false;
    for (const RAID_LIST *r = pCopy->pRaidList; r; r = r->pNext) {
        long nMd = 0;
        if (r->pInfo && MdNumber(r->pInfo->szPath, &nMd)) {
            (nMd > 100 ? blAbove100 : blAtMost100) = true;
        }
    }
    if (blAbove100) {
        pCopy->nKind = blAtMost100 ? SPACE_KIND_MD_MIXED_100 : SPACE_KIND_MD_ABOVE_100;
        // This return, like the one at 1081, skips the reset at 1087, so the md kinds keep the
        // nRedundancy copied from the parsed record.
        return;
    }
    const RAID_INFO *pFirst = FirstArray(pCopy);
    // Only a space on a volume group can be of the group kinds; an md array
    // on its own is simple, any other device a disk when on an external port.
    const bool blGroup = StartsWith(pCopy->szPath, "/dev/vg");
    // A path neither on a group nor on md is a disk when it sits on a known port other than the
    // boot port. Otherwise it is simple.
    if (!blGroup && !StartsWith(pCopy->szPath, "/dev/md")) {
        DISK_PORT_TYPE port = QORVExternalDiskPortCheck(pCopy->szPath);
        pCopy->nKind = port != DISK_PORT_UNKNOWN && port != DISK_PORT_BOOT ? SPACE_KIND_DISK : SPACE_KIND_SIMPLE;
    } else if (blGroup && pFirst && pFirst->pDisks && SpaceHasPartitionNum(pCopy, 5)) {
        pCopy->nKind = SPACE_KIND_VG_UNEQUAL;
        if (pFirst->nLevel == RAID_LEVEL_RAID6) {
            pCopy->nRedundancy = 2;
        } else {
            if (pFirst->nLevel != RAID_LEVEL_RAID5 && pFirst->nLevel != RAID_LEVEL_RAID1) {
                QLIB_LOGERR("unknown RAID level: %d", pFirst->nLevel);
            }
            pCopy->nRedundancy = 1;
        }
        return;
    } else if (blGroup && pParsed->pVgInfo && ArrayCount(pCopy) > 1 && SpaceHasPartitionNum(pCopy, 3)) {
        pCopy->nKind = SPACE_KIND_VG_MULTI;
    } else {
        pCopy->nKind = SPACE_KIND_SIMPLE;
    }
    // Disk, simple and multi-array kinds carry no redundancy.
    pCopy->nRedundancy = 0;
}

// Health from the live arrays and the group, and the resync progress.
void FillHealth(SPACE_INFO *pCopy, const SPACE_INFO *pParsed)
{
    // nState is not reset. Its bits are OR'ed onto the value copied from the parsed record, while
    // done and total are overwritten below.
    SPACE_BUILD_STATUS &st = pCopy->stBuild;
    uint64_t ullDone = 0;
    uint64_t ullTotal = 0;
    for (const RAID_LIST *r = pCopy->pRaidList; r; r = r->pNext) {
        const RAID_INFO *pInfo = r->pInfo;
        if (!pInfo) {
            continue;
        }
        // The order decides: a crashed array counts as crashed even while it rebuilds, and
        // degraded is flagged only when no rebuild runs or waits.
        if (pInfo->nStatus == RAID_STATUS_CRASHED) {
            st.nState |= SPACE_STATE_RAID_CRASHED;
        } else if (pInfo->stRebuild.nState == RAID_REBUILD_RUNNING) {
            ullDone += pInfo->stRebuild.ullDone;
            ullTotal += pInfo->stRebuild.ullTotal;
        } else if (pInfo->stRebuild.nState == RAID_REBUILD_WAITING) {
            // A waiting rebuild adds only its total, so it lowers the share done. Example: one
            // array at 30 of 100 and one waiting with 100 give 30 of 200, that is 15%.
            ullTotal += pInfo->stRebuild.ullTotal;
        } else if (pInfo->nStatus == RAID_STATUS_DEGRADED) {
            st.nState |= SPACE_STATE_RAID_DEGRADED;
        }
    }
    st.ullDone = ullDone;
    st.ullTotal = ullTotal;
    if (ullTotal != 0) {
        st.nStatusKind = SPACE_STATUS_RESYNC;
        const RAID_INFO *pFirst = FirstArray(pCopy);
        // The build task follows the level of the head array only: 12 for RAID1, 13 for RAID5,
        // RAID6 and RAID10, -1 for any other level or when there is no head record.
        int nLevel = pFirst ? pFirst->nLevel : 0;
        if (nLevel == RAID_LEVEL_RAID1) {
            st.nBuildTask = 12;
        } else if (nLevel == RAID_LEVEL_RAID5 || nLevel == RAID_LEVEL_RAID6 || nLevel == RAID_LEVEL_RAID10) {
            st.nBuildTask = 13;
        } else {
            st.nBuildTask = -1;
        }
    } else {
        st.nStatusKind = SPACE_STATUS_IDLE;
        st.nBuildTask = -1;
    }
    // Read from the parsed group, so a crashed group is flagged even when the copy was made
    // without it.
    if (pParsed->pVgInfo && pParsed->pVgInfo->nStatus == LVM_VG_STATUS_CRASHED) {
        st.nState |= SPACE_STATE_VG_CRASHED;
    }
}

void FillContainer(SPACE_INFO *pCopy)
{
    // A single external disk is taken as internal without asking the disk list.
    if (pCopy->nKind == SPACE_KIND_DISK) {
        pCopy->nContainerType = SPACE_CONTAINER_INTERNAL;
        return;
    }
    PQLIBSZLIST pslDisks = QLIBCSzListAlloc(512);
    bool blListed = pslDisks != nullptr;
    // Member names of all arrays are gathered, and the gathering stops at the first failed push.
    for (const RAID_LIST *r = pCopy->pRaidList; blListed && r; r = r->pNext) {
        for (const RAID_DISK *pDisk = r->pInfo ? r->pInfo->pDisks : nullptr; blListed && pDisk; pDisk = pDisk->pNext) {
            blListed = QLIBCSzListPush(&pslDisks, pDisk->szName) >= 0;
        }
    }
    SPACE_DISK_CONTAINER container{};
    // A failed list or a failed lookup both take the else branch, which leaves nContainerType as
    // copied.
    if (blListed && QORVSpaceDiskListContainerType(pslDisks, &container) == 0) {
        pCopy->nContainerType = container.nType;
    } else {
        QLIB_LOGERR("Failed to alloc disk list");
    }
    QLIBCSzListFree(pslDisks);
}

void Progress(SPACE_INFO *pSpace, const SPACE_BUILD_TASK *pTask)
{
    PQLIBSZLIST pslDevices = pTask->pslBuildingDevices;
    // Without building devices the status keeps what BuildingSpaceMake set.
    if (!pslDevices || pslDevices->nItem == 0) {
        return;
    }
    const char *szFirst = QLIBCSzListGet(pslDevices, 0);
    SPACE_BUILD_STATUS &st = pSpace->stBuild;
    uint64_t ullDone = 0;
    uint64_t ullTotal = 0;
    switch (pTask->nStep) {
    case 2: {
        // The first building device names the disks being copied, " " between them.
        std::string szDisks = szFirst;
        size_t pos = 0;
        while ((pos = szDisks.find_first_not_of(' ', pos)) != std::string::npos) {
            size_t end = szDisks.find(' ', pos);
            std::string szDisk = szDisks.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            // When no space follows, end is npos, and the next find_first_not_of from npos ends
            // the loop.
            pos = end;
            if (QORVDiskDdProgressGet(szDisk.c_str(), &ullDone, &ullTotal) == 0) {
                st.ullDone += ullDone;
                st.ullTotal += ullTotal;
            }
        }
        break;
    }
    case 3:
    case 4:
    case 5:
        // Steps 3 to 5 hand the whole device list to the rebuild calculation. On failure the
        // status is left unchanged.
        if (QORVRaidRebuildProgressCaculate(pslDevices, &ullDone, &ullTotal) == 0) {
            st.ullDone = ullDone;
            st.ullTotal = ullTotal;
        } else {
            QLIB_LOGERR("Failed to get RAID building status");
        }
        break;
    case 6:
        if (QORVFSMkfsStatusGet(szFirst, &ullDone, &ullTotal) == 0) {
            st.ullDone = ullDone;
            st.ullTotal = ullTotal;
        }
        break;
    case 7: {
        float fPercent = 0;
        QORVFSExpandProgress(szFirst, &fPercent);
        // A percentage is truncated and counted out of 100, so 42.7 gives 42 of 100. Zero or
        // negative gives 0.
        st.ullDone = fPercent > 0 ? static_cast<uint64_t>(fPercent) : 0;
        st.ullTotal = 100;
        break;
    }
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        // Steps 8 to 13 mark done as 1 and leave the total as it was.
        st.ullDone = 1;
        break;
    case 14:
        st.ullDone = 0;
        break;
    default:
        break;
    }
}

// The array a job builds from disks, as its task file describes it.
void TaskArray(SPACE_INFO *pSpace, const SPACE_BUILD_TASK *pTask)
{
    RAID_INFO *pInfo = QORVRaidInfoAlloc();
    if (!pInfo) {
        QLIB_LOGERR("failed to alloc RAID info");
        return;
    }
    pInfo->nLevel = pTask->nRaidLevel;
    int nDisks = pTask->pslDisks ? static_cast<int>(pTask->pslDisks->nItem) : 0;
    if (nDisks > 0) {
        // With a spare, the last disk of the list is the spare. Example: 4 disks give nRaidDisks
        // 3, slots 0 to 2, and the spare in slot -1.
        pInfo->nRaidDisks = nDisks - (pTask->blAddSpare ? 1 : 0);
    }
    for (int i = 0; i < nDisks; ++i) {
        auto *pDisk = static_cast<RAID_DISK *>(calloc(1, sizeof(RAID_DISK)));
        // A skipped disk keeps the index of the others, so the slots of the disks after it are not
        // shifted down.
        if (!pDisk) {
            QLIB_LOGERR("failed to alloc, errno=%m");
            continue;
        }
        // A cut name would show another disk as a member.
        const char *szDisk = QLIBCSzListGet(pTask->pslDisks, i);
        // QLIBCCopyOut returns nonzero when the name does not fit, and that disk is left out.
        if (QLIBCCopyOut(pDisk->szName, sizeof(pDisk->szName), szDisk ? szDisk : "") != 0) {
            QLIB_LOGERR("disk name too long: %s", szDisk);
            free(pDisk);
            continue;
        }
        bool blSpare = pTask->blAddSpare && i == nDisks - 1;
        pDisk->nState = blSpare ? RAID_DISK_SPARE : RAID_DISK_IN_SYNC;
        pDisk->nSlot = blSpare ? -1 : i;
        MemberAppend(pInfo, pDisk);
    }
    // The array belongs to the space only once it is appended. Otherwise it is freed here.
    if (!RaidAppend(&pSpace->pRaidList, pInfo)) {
        QORVRaidInfoFree(pInfo);
    }
}

void StatusCopy(SPACE_INFO *pTarget, const SPACE_INFO *pSource)
{
    // Example: a target marked degraded and a source with state 0 end with the source's task and
    // progress but the degraded state. A positive source state replaces the target's.
    int nState = pTarget->stBuild.nState;
    pTarget->stBuild = pSource->stBuild;
    if (pSource->stBuild.nState <= 0) {
        pTarget->stBuild.nState = nState;
    }
}

} // namespace

bool SpaceHasPartitionNum(const SPACE_INFO *pSpace, int nPart)
{
    for (const RAID_LIST *r = pSpace->pRaidList; r; r = r->pNext) {
        for (const RAID_DISK *pDisk = r->pInfo ? r->pInfo->pDisks : nullptr; pDisk; pDisk = pDisk->pNext) {
            DISK_PATH_INFO info{};
            // Member names that fail to parse never match.
            if (QORVDiskPathParse(pDisk->szName, &info) == 0 && info.nPartition == nPart) {
                return true;
            }
        }
    }
    return false;
}

bool SpaceInfoIsSame(const SPACE_INFO *pBuilding, const SPACE_INFO *pSpace)
{
    // Only pBuilding's type picks the field, and pSpace's type is not checked. Any other type,
    // such as an SSD cache or unused space, never matches.
    switch (pBuilding->nType) {
    case SPACE_TYPE_VOLUME:
    case SPACE_TYPE_ISCSI:
        return strcmp(pBuilding->szReference, pSpace->szReference) == 0;
    case SPACE_TYPE_POOL:
        return strcmp(pBuilding->szPath, pSpace->szPath) == 0;
    default:
        return false;
    }
}

LVM_VG_INFO *SpaceLvmInfoDup(const LVM_VG_INFO *pVgInfo)
{
    std::unique_ptr<LVM_VG_INFO, decltype(&QORVLvmVgInfoFree)> copy(QORVLvmVgInfoAlloc(), QORVLvmVgInfoFree);
    if (!copy) {
        return nullptr;
    }
    // Fields are copied one by one rather than with memcpy, so the list pointers of the copy stay
    // those set by QORVLvmVgInfoAlloc and are never the source's.
    memcpy(copy->szName, pVgInfo->szName, sizeof(copy->szName));
    memcpy(copy->szPath, pVgInfo->szPath, sizeof(copy->szPath));
    memcpy(copy->szUuid, pVgInfo->szUuid, sizeof(copy->szUuid));
    copy->nDesignedPvCount = pVgInfo->nDesignedPvCount;
    copy->ullTotalSize = pVgInfo->ullTotalSize;
    copy->ullFreeSize = pVgInfo->ullFreeSize;
    copy->ullPeSize = pVgInfo->ullPeSize;
    copy->nStatus = pVgInfo->nStatus;
    if (pVgInfo->pLvList) {
        copy->pLvList = QORVLvmLvInfoListDup(pVgInfo->pLvList);
        if (!copy->pLvList) {
            // Returning here frees the partial copy through the unique_ptr. The same holds at
            // 1322.
            return nullptr;
        }
    }
    for (LVM_LV_INFO *pLv = copy->pLvList; pLv; pLv = pLv->pNext) {
        uint64_t ullSize = 0;
        // Sizes come from the mapper devices as they are now. A failed lookup keeps the size
        // copied from the source.
        if (QORVSpaceDeviceSizeGet(pLv->szMapperDev, &ullSize) == 0) {
            pLv->ullSize = ullSize;
        }
    }
    // pslPvNames is tested on each pass, so a source without names copies none.
    for (uint32_t i = 0; pVgInfo->pslPvNames && i < pVgInfo->pslPvNames->nItem; ++i) {
        if (QLIBCSzListPush(&copy->pslPvNames, QLIBCSzListGet(pVgInfo->pslPvNames, static_cast<int>(i))) < 0) {
            return nullptr;
        }
    }
    return copy.release();
}

SPACE_INFO *SpaceInfoFill(const SPACE_INFO *pParsed, bool blWithVg)
{
    SPACE_INFO *pCopy = QORVSpaceInfoAlloc();
    if (!pCopy) {
        QLIB_LOGERR("Failed to alloc for space '%s'(reference path: '%s'). errno=%m", pParsed->szPath,
                    pParsed->szReference);
        return nullptr;
    }
    // After the memcpy the pointer fields are cleared, so the copy shares no list with pParsed and
    // freeing it leaves pParsed whole.
    memcpy(pCopy, pParsed, sizeof(SPACE_INFO));
    pCopy->pNext = nullptr;
    pCopy->pVgInfo = nullptr;
    pCopy->pRaidList = nullptr;
    std::unique_ptr<SPACE_INFO, decltype(&QORVSpaceInfoFree)> copy(pCopy, QORVSpaceInfoFree);

    // The arrays as the kernel runs them now; one that does not run is left out.
    for (const RAID_LIST *r = pParsed->pRaidList; r; r = r->pNext) {
        RAID_INFO *pLive = nullptr;
        // Any result but 1 from QORVRaidInfoGet is taken as the array not running, and that array
        // is skipped.
        if (!r->pInfo || QORVRaidInfoGet(r->pInfo->szPath, &pLive) != 1) {
            continue;
        }
        // The live record takes the UUID of the parsed one.
        memcpy(pLive->szUuid, r->pInfo->szUuid, sizeof(pLive->szUuid));
        if (!RaidAppend(&pCopy->pRaidList, pLive)) {
            QORVRaidInfoFree(pLive);
        }
    }
    // Only the group copy depends on blWithVg. FillSize, FillKind and FillHealth read pParsed's
    // group, so size, kind and health come out the same either way.
    if (blWithVg && pParsed->pVgInfo) {
        pCopy->pVgInfo = SpaceLvmInfoDup(pParsed->pVgInfo);
        if (!pCopy->pVgInfo) {
            QLIB_LOGERR("Failed to copy the volume group of space '%s'", pParsed->szPath);
            return nullptr;
        }
    }
    // A space whose reference is "@storage_pool" is referred to by its device path instead.
    if (strcmp(pCopy->szReference, "@storage_pool") == 0) {
        // A device path always fits the larger reference field.
        (void)QLIBCCopyOut(pCopy->szReference, sizeof(pCopy->szReference), pCopy->szDevice);
    }
    // Both fields are cleared because they are not taken from the parsed record.
    // SnapshotOriginPathFill can set szSnapOrigin afterwards.
    pCopy->szSnapOrigin[0] = '\0';
    pCopy->szTopDevice[0] = '\0';
    FillSize(pCopy, pParsed);
    // FillKind needs the live array list built above, and FillContainer must come after it because
    // it reads nKind.
    FillKind(pCopy, pParsed);
    FillHealth(pCopy, pParsed);
    FillContainer(pCopy);
    return copy.release();
}

SPACE_INFO *SpaceInfoDupWithoutVg(const SPACE_INFO *pSpace)
{
    SPACE_INFO *pCopy = QORVSpaceInfoAlloc();
    if (!pCopy) {
        QLIB_LOGERR("Failed to alloc for space '%s'(reference path: '%s'). errno=%m", pSpace->szPath,
                    pSpace->szReference);
        return nullptr;
    }
    memcpy(pCopy, pSpace, sizeof(SPACE_INFO));
    pCopy->pNext = nullptr;
    pCopy->pVgInfo = nullptr;
    pCopy->pRaidList = nullptr;
    std::unique_ptr<SPACE_INFO, decltype(&QORVSpaceInfoFree)> copy(pCopy, QORVSpaceInfoFree);
    for (const RAID_LIST *r = pSpace->pRaidList; r; r = r->pNext) {
        // Unlike SpaceInfoFill, any failure aborts the whole copy, and so does a node without a
        // record.
        RAID_INFO *pInfo = r->pInfo ? RaidDup(r->pInfo) : nullptr;
        if (!pInfo) {
            return nullptr;
        }
        if (!RaidAppend(&pCopy->pRaidList, pInfo)) {
            QORVRaidInfoFree(pInfo);
            return nullptr;
        }
    }
    return copy.release();
}

SPACE_INFO *BuildingSpaceMake(const SPACE_BUILD_TASK *pTask)
{
    SPACE_INFO *pSpace = QORVSpaceInfoAlloc();
    if (!pSpace) {
        QLIB_LOGERR("Failed to alloc for space '%s'(type: '%d'). errno=%m", pTask->szPath, pTask->nSpaceType);
        return nullptr;
    }
    pSpace->nType = pTask->nSpaceType;
    // The task's device type is taken as the kind directly.
    pSpace->nKind = pTask->nDeviceType;
    bool blFits = true;
    // Volume-like spaces get the task path as reference and the pool path as device. Pools get the
    // task path as both path and device. Any other type copies no path and still counts as
    // fitting.
    switch (pTask->nSpaceType) {
    case SPACE_TYPE_VOLUME:
    case SPACE_TYPE_ISCSI:
    case SPACE_TYPE_SSD_CACHE:
    case SPACE_TYPE_UNUSED:
        blFits = QLIBCCopyOut(pSpace->szReference, sizeof(pSpace->szReference), pTask->szPath) == 0 &&
                 QLIBCCopyOut(pSpace->szDevice, sizeof(pSpace->szDevice), pTask->szPoolPath) == 0;
        break;
    case SPACE_TYPE_POOL:
        blFits = QLIBCCopyOut(pSpace->szPath, sizeof(pSpace->szPath), pTask->szPath) == 0 &&
                 QLIBCCopyOut(pSpace->szDevice, sizeof(pSpace->szDevice), pTask->szPath) == 0;
        break;
    default:
        break;
    }
    if (!blFits) {
        // A cut path would name another space.
        QLIB_LOGERR("bad path of building space '%s'(type: '%d')", pTask->szPath, pTask->nSpaceType);
        QORVSpaceInfoFree(pSpace);
        return nullptr;
    }
    SPACE_BUILD_STATUS &st = pSpace->stBuild;
    st.nStatusKind = SPACE_STATUS_TASK;
    // Only build tasks 3 and 14 mark the space as building.
    st.nState = pTask->nBuildTask == 3 || pTask->nBuildTask == 14 ? SPACE_STATE_BUILDING : 0;
    st.nBuildTask = pTask->nBuildTask;
    st.nStep = pTask->nStep;
    st.nPid = pTask->nPid;
    // Progress runs after the status is set, because step 2 adds onto the done and total already
    // there.
    Progress(pSpace, pTask);
    // Only a creation task (1) of these kinds gets an array from the task's disks.
    if (pTask->nBuildTask == 1 &&
        (pTask->nDeviceType == SPACE_KIND_VG_UNEQUAL || pTask->nDeviceType == SPACE_KIND_SIMPLE ||
         pTask->nDeviceType == SPACE_KIND_VG_MULTI)) {
        TaskArray(pSpace, pTask);
    }
    return pSpace;
}

// Takes ownership of the whole pBuilding list. Records moved into the result stay there, and the
// rest are freed at the end.
void BuildingSpacesMerge(SPACE_INFO **ppResult, SPACE_INFO *pBuilding)
{
    // A pool being built shows on the pool and on the spaces in it.
    for (const SPACE_INFO *b = pBuilding; b; b = b->pNext) {
        for (SPACE_INFO *m = *ppResult; m; m = m->pNext) {
            bool blSamePool = m->nType == SPACE_TYPE_POOL && SpaceInfoIsSame(b, m);
            // Volume-like records keep their pool's path in szDevice, so a pool task also matches
            // the spaces inside that pool.
            bool blInside = b->szPath[0] != '\0' && strcmp(b->szPath, m->szDevice) == 0;
            if (blSamePool || blInside) {
                StatusCopy(m, b);
            }
        }
    }
    // This pass runs after the pool pass, so a space's own task overrides the status it got from
    // its pool.
    for (const SPACE_INFO *b = pBuilding; b; b = b->pNext) {
        for (SPACE_INFO *m = *ppResult; m; m = m->pNext) {
            if (m->nType != SPACE_TYPE_POOL && SpaceInfoIsSame(b, m)) {
                StatusCopy(m, b);
            }
        }
    }
    // Spaces being made that the map does not know yet.
    for (SPACE_INFO *b = pBuilding; b;) {
        // pNext is saved first because moving b relinks it.
        SPACE_INFO *pNext = b->pNext;
        int nTask = b->stBuild.nBuildTask;
        bool blKnown = false;
        for (const SPACE_INFO *m = *ppResult; m && !blKnown; m = m->pNext) {
            blKnown = SpaceInfoIsSame(b, m);
        }
        // Only tasks 1, 2 and 14 that match no known space are moved over, so a space still being
        // made appears in the result.
        if ((nTask == 1 || nTask == 2 || nTask == 14) && !blKnown) {
            QORVSpaceSplitFromList(&pBuilding, b);
            QORVSpaceInfoPush(ppResult, b);
        }
        b = pNext;
    }
    // Merged records were copied by value into the result, so freeing the remainder takes nothing
    // from it.
    QORVSpaceInfoFree(pBuilding);
}

} // namespace space
