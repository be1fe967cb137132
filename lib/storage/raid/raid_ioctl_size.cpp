// An array's size in bytes (BLKGETSIZE64).
#include <linux/fs.h>
#include <syslog.h>

#include <cerrno>

#include "platform.h"
#include "qlib_err.h"
#include "qorv_raid.h"

// On success the byte count goes to *pullBytes; on any failure it is left untouched. ENODEV gets
// its own error code so callers can tell a device that is not a running array from other failures.
int QORVRaidIoctlSize(int fd, uint64_t *pullBytes)
{
    if (!pullBytes) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    uint64_t cbSize = 0;
    if (PLATIoctl(fd, BLKGETSIZE64, &cbSize) != 0) {
        if (errno == ENODEV) {
            QLIB_ERR_SET(ERR_NO_DEVICE);
            return -1;
        }
        QLIB_LOG(LOG_DEBUG, "Failed to ioctl for raid status, errno=%m");
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    *pullBytes = cbSize;
    return 0;
}
