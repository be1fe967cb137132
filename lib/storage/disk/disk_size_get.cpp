// A disk's size in sectors. A node whose disk is gone (ENXIO) is told
// apart from a failure and not logged: hot-plug callers ask often.
#include <fcntl.h>
#include <linux/fs.h>

#include <cerrno>

#include "../qorv_storage_int.h"
#include "platform.h"
#include "qlib_err.h"
#include "qorv_disk.h"

int QORVDiskSizeGet(const char *szDevPath, uint64_t *pullSectors)
{
    if (!szDevPath || !pullSectors) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FdGuard dev(open(szDevPath, O_RDONLY | O_CLOEXEC));
    if (dev.fd < 0) {
        if (errno == ENXIO) {
            return 0;
        }
        QLIB_LOGERR("Failed to open %s, errno=%m", szDevPath);
        return -1;
    }
    uint64_t cbSize = 0;
    if (PLATIoctl(dev.fd, BLKGETSIZE64, &cbSize) != 0) {
        QLIB_LOGERR("Failed to ioctl %s, errno=%m", szDevPath);
        return -1;
    }
    *pullSectors = cbSize >> 9;
    return 1;
}
