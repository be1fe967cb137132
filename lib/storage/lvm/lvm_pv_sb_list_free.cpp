// Frees a list of physical volumes: every node and its record.
#include <cstdlib>

#include "qorv_lvm.h"

void QORVLvmPvSbListFree(LVM_PV_SB_LIST *pList)
{
    while (pList) {
        LVM_PV_SB_LIST *pNext = pList->pNext;
        free(pList->pInfo);
        free(pList);
        pList = pNext;
    }
}
