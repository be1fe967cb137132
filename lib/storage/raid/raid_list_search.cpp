// Finds an array in a list by its path, by a disk it lies on, by the
// partition number of its first member or by its rebuild state. Rebuilding
// counts only for the levels that rebuild from redundancy (raid1, raid5,
// raid6).
#include <cstring>

#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_raid.h"

namespace
{

// Yes accepts the entry and No lets the next test decide. Skip drops the entry without trying any
// later test.
enum class Match { Yes, No, Skip };

Match ByKey(const RAID_INFO *pInfo, const RAID_SEARCH_FILTER *pFilter)
{
    if (!pFilter->szKey) {
        return Match::No;
    }
    // A path key decides alone: an entry with another path is skipped, so its partition and
    // rebuild state are never looked at.
    if (pFilter->nKeyKind == RAID_SEARCH_KEY_PATH) {
        return strcmp(pInfo->szPath, pFilter->szKey) == 0 ? Match::Yes : Match::Skip;
    }
    if (pFilter->nKeyKind == RAID_SEARCH_KEY_DISK &&
        QORVRaidDiskListSearch(pInfo->pDisks, pFilter->szKey, nullptr) == 1) {
        return Match::Yes;
    }
    return Match::No;
}

// Only the head of pDisks is parsed. A member name that does not parse drops the whole entry.
Match ByPartition(const RAID_INFO *pInfo, const RAID_SEARCH_FILTER *pFilter)
{
    if (!pFilter->pnPartition || !pInfo->pDisks) {
        return Match::No;
    }
    DISK_PATH_INFO stPath{};
    if (QORVDiskPathParse(pInfo->pDisks->szName, &stPath) != 0) {
        QLIB_LOGERR("Failed to parse disk path: %s", pInfo->pDisks->szName);
        return Match::Skip;
    }
    return stPath.nPartition == *pFilter->pnPartition ? Match::Yes : Match::No;
}

// A filter value of 0 matches idle arrays of any level. A value of 1 matches running or waiting
// rebuilds on raid1, raid5 or raid6 only, and any other value matches nothing.
bool ByRebuild(const RAID_INFO *pInfo, const RAID_SEARCH_FILTER *pFilter)
{
    if (!pFilter->pnRebuild) {
        return false;
    }
    int nState = pInfo->stRebuild.nState;
    if (nState == RAID_REBUILD_IDLE) {
        return *pFilter->pnRebuild == 0;
    }
    bool blRedundant =
        pInfo->nLevel == RAID_LEVEL_RAID1 || pInfo->nLevel == RAID_LEVEL_RAID5 || pInfo->nLevel == RAID_LEVEL_RAID6;
    return (nState == RAID_REBUILD_RUNNING || nState == RAID_REBUILD_WAITING) && *pFilter->pnRebuild == 1 &&
           blRedundant;
}

} // namespace

// Returns 1 with the first matching record in list order, or 0 when none matches or pList is null.
// The record handed out through ppInfo still belongs to the list.
int QORVRaidListSearch(RAID_LIST *pList, const RAID_SEARCH_FILTER *pFilter, RAID_INFO **ppInfo)
{
    if (!pFilter) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    for (RAID_LIST *pNode = pList; pNode; pNode = pNode->pNext) {
        const RAID_INFO *pInfo = pNode->pInfo;
        if (!pInfo) {
            QLIB_LOGERR("RAID_INFO is NULL");
            continue;
        }
        Match match = ByKey(pInfo, pFilter);
        if (match == Match::Skip) {
            continue;
        }
        if (match == Match::No) {
            match = ByPartition(pInfo, pFilter);
            if (match == Match::Skip) {
                continue;
            }
        }
        // For example, with pnRebuild 1 and a disk key that misses, a raid5 whose rebuild is
        // waiting still matches here.
        if (match == Match::Yes || ByRebuild(pInfo, pFilter)) {
            if (ppInfo) {
                *ppInfo = pNode->pInfo;
            }
            return 1;
        }
    }
    return 0;
}
