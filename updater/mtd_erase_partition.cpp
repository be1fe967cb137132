// Erases a whole MTD partition (every byte becomes 0xFF) before it is written.
#include <fcntl.h>
#include <syslog.h>

#include <cerrno>

#include "qlib_fd.h"
#include "mtd.h"

int QORVMTDErasePartition(const char *szDevPath)
{
    if (!szDevPath) {
        syslog(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
        return -1;
    }
    // Opened read-write because the erase request changes the flash.
    FdGuard dev(open(szDevPath, O_RDWR | O_CLOEXEC));
    if (dev.fd < 0) {
        syslog(LOG_ERR, "%s(%d): fail to open mtd device %s, errno = %d", __func__, __LINE__, szDevPath, errno);
        return -1;
    }
    // Only info.size is used here: the partition's length in bytes as the driver reports it.
    mtd_info_user info{};
    if (PLATIoctl(dev.fd, MEMGETINFO, &info) != 0) {
        syslog(LOG_ERR, "%s(%d): Could not get MTD device info for %s, errno = %d", __func__, __LINE__, szDevPath,
               errno);
        return -1;
    }
    // One range from offset 0 over info.size bytes covers the whole partition: a partition of
    // 0x20000 bytes gives {0, 0x20000}.
    erase_info_user erase{0, info.size};
    if (PLATIoctl(dev.fd, MEMERASE, &erase) != 0) {
        syslog(LOG_ERR, "Could not erase MTD device: %s, errno = %d\n", szDevPath, errno);
        return -1;
    }
    return 0;
}
