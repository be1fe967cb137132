// The size in MiB of a USB disk, for the external-disk records.
#include <fcntl.h>
#include <linux/fs.h>

#include <string>

#include "../qorv_storage_int.h"
#include "platform.h"
#include "qlib_err.h"
#include "qorv_disk.h"

int QORVDiskUSBGetInfo(const char *szDevName, uint64_t *pullMiB)
{
    if (!szDevName || !pullMiB) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The caller passes a bare name such as "sdb", and "/dev/" is put in front of it.
    std::string szPath = std::string("/dev/") + szDevName;
    FdGuard dev(open(szPath.c_str(), O_RDONLY | O_CLOEXEC));
    uint64_t cbSize = 0;
    // A failed open and a failed size query both give ERR_IO and -1. The byte count is shifted
    // down by 20, so 2147483648 bytes gives 2048.
    if (dev.fd < 0 || PLATIoctl(dev.fd, BLKGETSIZE64, &cbSize) != 0) {
        QLIB_ERR_SET(ERR_IO);
        return -1;
    }
    *pullMiB = cbSize >> 20;
    return 0;
}
