// Tells which of the system's partition layouts a disk carries, from the
// start, size and type of its system and swap partitions.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_disk.h"

int QORVPartitionCheckLayout(const char *szDisk, int blRaid, int *pnVersion)
{
    // A null disk returns 0, the same as no match, and sets no error.
    if (!szDisk) {
        return 0;
    }
    // Partitions 1 and 2 are read. If either is missing, no layout can match.
    DISK_PARTITION rgDisk[2];
    for (int i = 0; i < 2; ++i) {
        int nType = 0;
        rgDisk[i].ullSize = QORVDiskPartitionGet(i + 1, szDisk, &rgDisk[i].ullStart, &nType);
        if (rgDisk[i].ullSize == DISK_PARTITION_NONE) {
            QLIB_LOG(LOG_DEBUG, "%s: dont contain partition [%d]", szDisk, i + 1);
            return 0;
        }
        rgDisk[i].uType = static_cast<uint32_t>(nType);
    }
    // Rows with the other RAID flag are skipped.
    uint32_t uRaid = blRaid ? 1 : 0;
    for (const DISK_PART_LAYOUT &row : gQorvPartLayouts) {
        if (row.uRaid != uRaid) {
            continue;
        }
        bool blMatch = true;
        for (int i = 0; i < 2; ++i) {
            const DISK_PARTITION &p = row.rgPart[i];
            // Start, size and type must all be equal, and partition 3 is never compared. A
            // non-RAID disk with part 1 at 63 of size 4980087 type 0x83, and part 2 at 4980150 of
            // size 4192965 type 0x82, matches version 6. The same disk with a part 2 size of
            // 1044225 matches version 2.
            blMatch = blMatch && p.ullStart == rgDisk[i].ullStart && p.ullSize == rgDisk[i].ullSize &&
                      p.uType == rgDisk[i].uType;
        }
        // The first matching row wins. pnVersion may be null.
        if (blMatch) {
            if (pnVersion) {
                *pnVersion = static_cast<int>(row.uVersion);
            }
            return 1;
        }
    }
    return 0;
}
