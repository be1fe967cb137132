// Finds a partition layout by version (0 for the newest) and RAID flag.
#include "qorv_disk.h"

int QORVPartitionLayoutGet(int nVersion, int blRaid)
{
    uint32_t uVersion = static_cast<uint32_t>(nVersion == 0 ? int{DISK_PART_LAYOUT_NEWEST} : nVersion);
    uint32_t uRaid = blRaid ? 1 : 0;
    for (int i = 0; i < DISK_PART_LAYOUT_COUNT; ++i) {
        if (gQorvPartLayouts[i].uVersion == uVersion && gQorvPartLayouts[i].uRaid == uRaid) {
            return i;
        }
    }
    return -1;
}
