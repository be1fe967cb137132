// Tells whether the boot disk has one of the two older system-partition
// layouts whose system partition can be grown: the data partition starts
// late enough to leave room, and partition 1 has one of their two sizes.
#include <cstdint>

#include "qlib_err.h"
#include "qorv_disk.h"
#include "version.h"

namespace
{

constexpr const char *kSysDisk = "/dev/hda";
// The first sector the data partition of a resizable layout starts at or after.
constexpr uint64_t kMinDataStart = 1333332;
// Sectors of partition 1 on the two resizable layouts.
constexpr uint64_t kResizableSys1 = 273042;
constexpr uint64_t kResizableSys2 = 530082;

} // namespace

int UPDTIsSysPartitionResizable(uint64_t ullPart1Sectors)
{
    uint64_t ullStart = 0;
    int nType = 0;
    if (QORVDiskPartitionGet(3, kSysDisk, &ullStart, &nType) == DISK_PARTITION_NONE) {
        QLIB_LOGERR("RCPartitionConfigs(/dev/hda3) failed");
        return 0;
    }
    if (ullStart < kMinDataStart) {
        QLIB_LOGERR("System Partition is not resizeable. (%llu)", static_cast<unsigned long long>(ullStart));
        return 0;
    }
    return ullPart1Sectors == kResizableSys1 || ullPart1Sectors == kResizableSys2 ? 1 : 0;
}
