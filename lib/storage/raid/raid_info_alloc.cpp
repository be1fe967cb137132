// An array record, zeroed.
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_raid.h"

RAID_INFO *QORVRaidInfoAlloc()
{
    // calloc leaves every field zero, so the member list starts null. On failure null is returned
    // with the error set.
    auto *pInfo = static_cast<RAID_INFO *>(calloc(1, sizeof(RAID_INFO)));
    if (!pInfo) {
        QLIB_LOGERR("Failed to alloc node name, errno=%m");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
    }
    return pInfo;
}
