// The partition layouts the system has put on its data disks over its
// releases, oldest first, without and then with RAID. Partition 3 runs to
// the end of the disk, so its start and size are not fixed.
#include "qorv_disk.h"

namespace
{

constexpr uint64_t kOpen = DISK_PARTITION_NONE;

constexpr DISK_PART_LAYOUT Row(uint32_t uVersion, uint32_t uRaid, uint64_t ullStart1, uint64_t ullSize1,
                               uint64_t ullStart2, uint64_t ullSize2, uint64_t ullReserved, uint32_t uType12,
                               uint32_t uType2, uint32_t uType3)
{
    return DISK_PART_LAYOUT{
        uVersion, uRaid,       ullSize1,
        ullSize2, ullReserved, {{ullStart1, ullSize1, uType12}, {ullStart2, ullSize2, uType2}, {kOpen, kOpen, uType3}}};
}

} // namespace

const DISK_PART_LAYOUT gQorvPartLayouts[DISK_PART_LAYOUT_COUNT] = {
    Row(1, 0, 63, 273042, 273105, 787185, 273042, 0x83, 0x82, 0x83),
    Row(2, 0, 63, 4980087, 4980150, 1044225, 257040, 0x83, 0x82, 0x83),
    Row(3, 0, 63, 530082, 530145, 787185, 16002, 0x83, 0x82, 0x83),
    Row(5, 0, 63, 722862, 722925, 594405, 16002, 0x83, 0x82, 0x83),
    Row(6, 0, 63, 4980087, 4980150, 4192965, 257040, 0x83, 0x82, 0x83),
    Row(7, 0, 256, 4980480, 4980736, 4194304, 262144, 0x83, 0x82, 0x83),
    Row(1, 1, 63, 1574307, 1574370, 787185, 273105, 0xFD, 0xFD, 0xFD),
    Row(2, 1, 63, 4980087, 4980150, 1044225, 257040, 0xFD, 0xFD, 0xFD),
    Row(6, 1, 63, 4980087, 4980150, 4192965, 257040, 0xFD, 0xFD, 0xFD),
    Row(7, 1, 256, 4980480, 4980736, 4194304, 262144, 0xFD, 0xFD, 0xFD),
};
