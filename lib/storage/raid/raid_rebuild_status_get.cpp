// Whether an array rebuilds, from the appliance md driver's sync status:
// no activity is idle; activity with nothing done yet is an array waiting
// for its turn to rebuild.
#include <syslog.h>

#include <cerrno>
#include <cstdint>

#include "platform.h"
#include "qlib_err.h"
#include "qorv_raid.h"

int QORVRaidRebuildStatusGet(int fd, RAID_REBUILD_STATUS *pstRebuild)
{
    if (!pstRebuild || fd < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    uint64_t rgSync[3] = {0, 0, 0}; // activity, done, total
    if (PLATIoctl(fd, PLAT_MD_SYNC_STATUS, rgSync) != 0) {
        if (errno == ENODEV) {
            QLIB_ERR_SET(ERR_NO_DEVICE);
            return -1;
        }
        QLIB_LOG(LOG_DEBUG, "Failed to ioctl for sync status, errno=%m");
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    if (rgSync[0] == 0) {
        *pstRebuild = RAID_REBUILD_STATUS{RAID_REBUILD_IDLE, 0, 0};
        return 0;
    }
    pstRebuild->ullDone = rgSync[1];
    pstRebuild->ullTotal = rgSync[2];
    pstRebuild->nState = rgSync[1] != 0 ? RAID_REBUILD_RUNNING : RAID_REBUILD_WAITING;
    return 0;
}
