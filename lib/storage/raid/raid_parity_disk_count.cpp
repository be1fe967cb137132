// How many member disks an array of a level may lose and still run.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_raid.h"

int QORVRaidParityDiskCount(int nLevel, int nRaidDisks)
{
    switch (nLevel) {
    case RAID_LEVEL_RAID0:
    case RAID_LEVEL_LINEAR:
        return 0;
    case RAID_LEVEL_RAID1:
        return nRaidDisks - 1;
    case RAID_LEVEL_RAID5:
        return 1;
    case RAID_LEVEL_RAID6:
        return 2;
    case RAID_LEVEL_RAID10:
        return nRaidDisks / 2;
    default:
        QLIB_LOG(LOG_DEBUG, "bad parameters: unknown raid level='%d'", nLevel);
        return -1;
    }
}
