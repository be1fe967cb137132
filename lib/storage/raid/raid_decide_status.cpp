// Normal, degraded or crashed, from how many members are in sync against
// how many the level may lose. A member in error crashes the array; a
// faulty one only counts as not in sync.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_raid.h"
#include "qorv_raid_int.h"

int QORVRaidDecideStatus(const mdu_array_info_t *pArray, RAID_DISK *pList, int *pnStatus)
{
    if (!pArray || !pnStatus) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int nMembers = 0, nInSync = 0, nError = 0;
    for (RAID_DISK *pNode = pList; pNode; pNode = pNode->pNext) {
        ++nMembers;
        if (pNode->nState == RAID_DISK_IN_SYNC) {
            ++nInSync;
        } else if (pNode->nState == RAID_DISK_ERROR) {
            ++nError;
        }
    }
    int nLevel = raid::LevelBit(pArray->level);
    if (nLevel == 0) {
        QLIB_LOG(LOG_DEBUG, "unknown raid level: %d", pArray->level);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int nRaidDisks = pArray->raid_disks;
    int nMayLose = QORVRaidParityDiskCount(nLevel, nRaidDisks);
    // Counted in 64 bits: the kernel's count is only an int.
    long long nMissing = static_cast<long long>(nRaidDisks) - nInSync;
    // A member in error, no member at all, or more members missing than the
    // level can lose: the array's data is gone.
    bool blLost = nError > 0 || nMembers == 0 || (nMissing > 0 && nMayLose < nMissing);
    if (blLost) {
        *pnStatus = RAID_STATUS_CRASHED;
    } else if (nMissing <= 0) {
        *pnStatus = RAID_STATUS_NORMAL;
    } else {
        *pnStatus = RAID_STATUS_DEGRADED;
    }
    return 0;
}
