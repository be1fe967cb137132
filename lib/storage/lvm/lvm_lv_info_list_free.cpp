// Frees a chain of logical volumes.
#include <cstdlib>

#include "qorv_lvm.h"

void QORVLvmLvInfoListFree(LVM_LV_INFO *pList)
{
    while (pList) {
        LVM_LV_INFO *pNext = pList->pNext;
        free(pList);
        pList = pNext;
    }
}
