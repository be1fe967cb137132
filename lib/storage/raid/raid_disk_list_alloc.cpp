// A member node of an array's list, zeroed.
#include <syslog.h>

#include <cstdlib>

#include "qlib_err.h"
#include "qorv_raid.h"

RAID_DISK *QORVRaidDiskListAlloc()
{
    auto *pNode = static_cast<RAID_DISK *>(calloc(1, sizeof(RAID_DISK)));
    if (!pNode) {
        QLIB_LOG(LOG_DEBUG, "Failed to alloc disk list, errno = %m");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
    }
    return pNode;
}
