// The array status as the appliance's md driver tells it (0 normal,
// 1 degraded, 2 crashed), turned into the storage records' status bits.
#include <syslog.h>

#include <cerrno>

#include "platform.h"
#include "qlib_err.h"
#include "qorv_raid.h"

int QORVRaidIoctlStatus(int fd, int *pnStatus)
{
    if (!pnStatus) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int nDriverStatus = -1;
    if (PLATIoctl(fd, PLAT_MD_ARRAY_STATUS, &nDriverStatus) != 0) {
        if (errno == ENODEV) {
            QLIB_ERR_SET(ERR_NO_DEVICE);
            return -1;
        }
        QLIB_LOG(LOG_DEBUG, "Failed to ioctl for raid status, errno=%m");
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    switch (nDriverStatus) {
    case 0:
        *pnStatus = RAID_STATUS_NORMAL;
        return 0;
    case 1:
        *pnStatus = RAID_STATUS_DEGRADED;
        return 0;
    case 2:
        *pnStatus = RAID_STATUS_CRASHED;
        return 0;
    default:
        QLIB_LOGERR("unknown raid status, status=%d", nDriverStatus);
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
}
