// Appends a logical volume at the tail of a chain, keeping the order in
// which the group or the space map lists them.
#include "qlib_err.h"
#include "qorv_lvm.h"

int QORVLvmLvInfoListAppend(LVM_LV_INFO **ppList, LVM_LV_INFO *pLvInfo)
{
    if (!ppList || !pLvInfo) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    pLvInfo->pNext = nullptr;
    LVM_LV_INFO **ppTail = ppList;
    while (*ppTail) {
        ppTail = &(*ppTail)->pNext;
    }
    *ppTail = pLvInfo;
    return 0;
}
