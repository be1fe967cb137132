// Tells whether a disk is there: its node opens and answers the size request.
#include <fcntl.h>
#include <linux/fs.h>

#include <cerrno>

#include "../qorv_storage_int.h"
#include "platform.h"
#include "qlib_err.h"
#include "qorv_disk.h"

int QORVDiskIsExist(const char *szDevPath)
{
    if (!szDevPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FdGuard dev(open(szDevPath, O_RDONLY | O_CLOEXEC));
    if (dev.fd < 0) {
        if (errno != ENXIO) {
            QLIB_LOGERR("Failed to open %s, errno=%m", szDevPath);
        }
        return 0;
    }
    uint64_t cbSize = 0;
    if (PLATIoctl(dev.fd, BLKGETSIZE64, &cbSize) != 0) {
        QLIB_LOGERR("Failed to ioctl %s, errno=%m", szDevPath);
        return 0;
    }
    return 1;
}
