// Tells whether the system partition can hold the extracted payload with
// 10 MiB to spare. The partition is the system RAID array on a model with
// RAID, else the first partition of the boot disk, which on the layouts
// that can be resized counts at the size it will be resized to.
#include <fcntl.h>
#include <linux/fs.h>

#include <cstdint>

#include "platform.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_lock.h"
#include "qorv_disk.h"
#include "version.h"

namespace
{

constexpr const char *kSysRaid = "/dev/md0";
constexpr const char *kSysDisk = "/dev/hda";
// KiB of the system partition of a resizable layout once resized.
constexpr uint64_t kResizedSysKiB = 361431;
// KiB kept free beside the payload.
constexpr int64_t kSpareKiB = 10240;

} // namespace

int UPDTCheckSysPartitionSize(int64_t llExtractKiB)
{
    uint64_t ullSysKiB = 0;
    if (QLIBCConfSupportRaid()) {
        FdGuard dev(open(kSysRaid, O_RDONLY | O_CLOEXEC));
        if (dev.fd < 0) {
            QLIB_LOGERR("Failed to open [%s]", kSysRaid);
            return 0;
        }
        uint64_t cbSize = 0;
        if (PLATIoctl(dev.fd, BLKGETSIZE64, &cbSize) != 0) {
            QLIB_LOGERR("Failed to ioctl get size [BLKGETSIZE64]");
            return 0;
        }
        ullSysKiB = cbSize / 1024;
    } else {
        uint64_t ullStart = 0;
        int nType = 0;
        uint64_t ullPart1 = QORVDiskPartitionGet(1, kSysDisk, &ullStart, &nType);
        if (ullPart1 == DISK_PARTITION_NONE) {
            QLIB_LOGERR("RCPartitionConfigs(/dev/hda1) failed");
            return 0;
        }
        ullSysKiB = UPDTIsSysPartitionResizable(ullPart1) ? kResizedSysKiB : ullPart1 / 2;
    }
    // E + spare <= S, written so that a corrupt size cannot overflow.
    int64_t llSysKiB = ullSysKiB > INT64_MAX ? INT64_MAX : static_cast<int64_t>(ullSysKiB);
    if (llExtractKiB > llSysKiB - kSpareKiB) {
        long long llNeed = llExtractKiB > INT64_MAX - kSpareKiB ? INT64_MAX : llExtractKiB + kSpareKiB;
        QLIB_LOGERR("System Partition is not sufficient. (%lu < %lld)", static_cast<unsigned long>(ullSysKiB), llNeed);
        return 0;
    }
    return 1;
}
