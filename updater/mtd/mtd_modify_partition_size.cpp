// Moves or resizes the partition of an MTD device through the appliance
// kernel's partition-size request; the data on the flash stays where it is.
#include <fcntl.h>
#include <syslog.h>

#include <cerrno>

#include "mtd.h"
#include "qlib_fd.h"

int QORVMTDModifyPartitionSize(const char *szDevPath, uint32_t ulStart, uint32_t ulSize)
{
    if (!szDevPath) {
        syslog(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
        return -1;
    }
    FdGuard dev(open(szDevPath, O_RDWR | O_CLOEXEC));
    if (dev.fd < 0) {
        syslog(LOG_ERR, "%s(%d): fail to open mtd device %s, errno = %d", __func__, __LINE__, szDevPath, errno);
        return -1;
    }
    PartitionSizeUpdate update{ulStart, ulSize};
    if (PLATIoctl(dev.fd, PLAT_MTD_SET_PARTITION, &update) != 0) {
        syslog(LOG_ERR, "Failed to set the mtd info of %s by ioctl, errno = %d\n", szDevPath, errno);
        return -1;
    }
    return 0;
}
