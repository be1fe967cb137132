// Adds an array record to a list: an empty list gets it as its head, any
// other right behind the head, so a list filled in order keeps its first
// record first and the rest in reverse.
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_raid.h"

int QORVRaidListPush(RAID_LIST **ppList, RAID_INFO *pInfo)
{
    if (!ppList || !pInfo) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    auto *pNode = static_cast<RAID_LIST *>(calloc(1, sizeof(RAID_LIST)));
    if (!pNode) {
        QLIB_LOGERR("Failed to allocate, errno=%m");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    pNode->pInfo = pInfo;
    if (!*ppList) {
        *ppList = pNode;
        return 0;
    }
    pNode->pNext = (*ppList)->pNext;
    (*ppList)->pNext = pNode;
    return 0;
}
