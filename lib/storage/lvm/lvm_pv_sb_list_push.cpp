// Puts a physical-volume record in front of a list.
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_lvm.h"

// On success the list owns pPvSb, which QORVLvmPvSbListFree later frees with its node; on either
// failure it stays with the caller and the list is unchanged. Each push becomes the new head, so
// the records come out in the reverse order of pushing.
int QORVLvmPvSbListPush(LVM_PV_SB_LIST **ppList, LVM_PV_SB *pPvSb)
{
    if (!ppList || !pPvSb) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    LVM_PV_SB_LIST *pNode = static_cast<LVM_PV_SB_LIST *>(calloc(1, sizeof(LVM_PV_SB_LIST)));
    if (!pNode) {
        QLIB_LOGERR("Failed to calloc, errno=%m");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    pNode->pInfo = pPvSb;
    pNode->pNext = *ppList;
    *ppList = pNode;
    return 0;
}
