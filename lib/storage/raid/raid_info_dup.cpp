// A deep copy of an array record. Members are put in front one by one, so
// the copy lists them in reverse order.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "qlib_err.h"
#include "qorv_raid.h"

RAID_INFO *QORVRaidInfoDup(const RAID_INFO *pInfo)
{
    if (!pInfo) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    std::unique_ptr<RAID_INFO, decltype(&QORVRaidInfoFree)> copy(static_cast<RAID_INFO *>(malloc(sizeof(RAID_INFO))),
                                                                 QORVRaidInfoFree);
    if (!copy) {
        QLIB_LOGERR("failed to alloc, errno=%m");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memcpy(copy.get(), pInfo, sizeof(RAID_INFO));
    copy->pDisks = nullptr;
    for (const RAID_DISK *pNode = pInfo->pDisks; pNode; pNode = pNode->pNext) {
        auto *pNew = static_cast<RAID_DISK *>(malloc(sizeof(RAID_DISK)));
        if (!pNew) {
            QLIB_LOGERR("failed to alloc, errno=%m");
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        memcpy(pNew, pNode, sizeof(RAID_DISK));
        QORVRaidDiskListPush(&copy->pDisks, pNew);
    }
    return copy.release();
}
