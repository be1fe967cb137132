// The size of the device below an origin, in the 512-byte sectors of a
// device-mapper table.
#include <fcntl.h>
#include <linux/fs.h>

#include <cstdint>

#include "platform.h"
#include "qlib_fd.h"
#include "qorv_snaporigin.h"

long long SnapshotOriginSectorsGet(const char *szDevice)
{
    if (!szDevice) {
        return 0;
    }
    FdGuard fd(open(szDevice, O_RDONLY | O_CLOEXEC));
    if (fd.fd < 0) {
        return 0;
    }
    uint64_t cbSize = 0;
    if (PLATIoctl(fd.fd, BLKGETSIZE64, &cbSize) == 0 && cbSize != 0) {
        return static_cast<long long>(cbSize / 512);
    }
    unsigned long ulSectors = 0;
    if (PLATIoctl(fd.fd, BLKGETSIZE, &ulSectors) == 0) {
        return static_cast<long long>(ulSectors);
    }
    return 0;
}
