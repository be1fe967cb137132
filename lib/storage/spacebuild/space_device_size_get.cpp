// The size of a block device in bytes, as its driver reports it: an md
// array, a disk, a logical volume's device-mapper node.
#include <fcntl.h>
#include <linux/fs.h>

#include "platform.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_spacebuild.h"

int QORVSpaceDeviceSizeGet(const char *szDevPath, uint64_t *pullSize)
{
    if (!szDevPath || !pullSize) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FdGuard dev(open(szDevPath, O_RDONLY | O_CLOEXEC));
    if (dev.fd < 0) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    uint64_t ullSize = 0;
    if (PLATIoctl(dev.fd, BLKGETSIZE64, &ullSize) != 0) {
        QLIB_LOGERR("Failed to get size of device : %s , errno = %m", szDevPath);
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    *pullSize = ullSize;
    return 0;
}
