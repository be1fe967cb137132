// Whether a space passes a filter: every member that is set must hold,
// tested in a fixed order, the first failing one deciding.
#include <cstring>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_space.h"

namespace
{

// True only when the search returns exactly 1; a negative return counts the same as nothing found.
// The other filter members stay zero.
bool HasRaid(const SPACE_INFO *pSpace, const char *szKey, int nKeyKind)
{
    RAID_SEARCH_FILTER stFilter{};
    stFilter.szKey = szKey;
    stFilter.nKeyKind = nKeyKind;
    return QORVRaidListSearch(pSpace->pRaidList, &stFilter, nullptr) == 1;
}

// Pools never pass a volume path. Unused spaces and any unknown type fall to the default, where
// they are logged and do not pass.
bool VolPathMatches(const SPACE_INFO *pSpace, const char *szVolPath)
{
    switch (pSpace->nType) {
    case SPACE_TYPE_VOLUME:
    case SPACE_TYPE_ISCSI:
    case SPACE_TYPE_SSD_CACHE:
        return strcmp(pSpace->szReference, szVolPath) == 0;
    case SPACE_TYPE_POOL:
        return false;
    default:
        QLIB_LOGERR("bad space type: %d", pSpace->nType);
        return false;
    }
}

// A disk space matches the disk of the text; a space built on arrays
// matches when one of its arrays has a member on that disk.
bool DiskMatches(const SPACE_INFO *pSpace, const char *szDisk)
{
    switch (pSpace->nKind) {
    case SPACE_KIND_VG_UNEQUAL:
    case SPACE_KIND_SIMPLE:
    case SPACE_KIND_MD_ABOVE_100:
    case SPACE_KIND_MD_MIXED_100:
    case SPACE_KIND_VG_MULTI:
        return HasRaid(pSpace, szDisk, RAID_SEARCH_KEY_DISK);
    case SPACE_KIND_DISK: {
        char szSpaceDisk[64];
        char szWanted[64];
        // Both names lose their partition number before comparing, so a partition path of the
        // wanted disk passes. A nonzero return from either strip means no match.
        return QORVDiskPartitionNumRemove(storage::WithoutDev(pSpace->szPath), szSpaceDisk, sizeof(szSpaceDisk)) == 0 &&
               QORVDiskPartitionNumRemove(storage::WithoutDev(szDisk), szWanted, sizeof(szWanted)) == 0 &&
               strcmp(szSpaceDisk, szWanted) == 0;
    }
    // Any other kind passes the disk test whatever disk is asked for.
    default:
        return true;
    }
}

} // namespace

// A null filter or null space returns 0 without setting an error. A zeroed filter passes every
// space.
int QORVSpaceFilterMatch(const SPACE_FILTER *pFilter, const SPACE_INFO *pSpace)
{
    if (!pFilter || !pSpace) {
        return 0;
    }
    // The type is tested as a bit against the mask, so a mask of several type bits passes each of
    // those types.
    if (pFilter->pnTypeMask && (static_cast<unsigned>(pSpace->nType) & *pFilter->pnTypeMask) == 0) {
        return 0;
    }
    if (pFilter->szRaidPath && !HasRaid(pSpace, pFilter->szRaidPath, RAID_SEARCH_KEY_PATH)) {
        return 0;
    }
    if (pFilter->szVolPath && !VolPathMatches(pSpace, pFilter->szVolPath)) {
        return 0;
    }
    if (pFilter->szSpacePath && strcmp(pSpace->szPath, pFilter->szSpacePath) != 0) {
        return 0;
    }
    // Passes only spaces whose device differs from their own path, and then only when that device
    // equals the one asked for.
    if (pFilter->szDevice &&
        (strcmp(pSpace->szDevice, pSpace->szPath) == 0 || strcmp(pSpace->szDevice, pFilter->szDevice) != 0)) {
        return 0;
    }
    // Uuid and pool path both need a group record, so a space without one fails either test.
    if (pFilter->szUuid && (!pSpace->pVgInfo || strcmp(pSpace->pVgInfo->szUuid, pFilter->szUuid) != 0)) {
        return 0;
    }
    if (pFilter->szDisk && !DiskMatches(pSpace, pFilter->szDisk)) {
        return 0;
    }
    if (pFilter->pnStatusKind && pSpace->stBuild.nStatusKind != *pFilter->pnStatusKind) {
        return 0;
    }
    if (pFilter->szPoolPath && (!pSpace->pVgInfo || strcmp(pSpace->pVgInfo->szPath, pFilter->szPoolPath) != 0)) {
        return 0;
    }
    return 1;
}
