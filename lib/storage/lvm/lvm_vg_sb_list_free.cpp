// Frees a list of volume groups: every node and its record.
#include <cstdlib>

#include "qorv_lvm.h"

void QORVLvmVgSbListFree(LVM_VG_SB_LIST *pList)
{
    while (pList) {
        LVM_VG_SB_LIST *pNext = pList->pNext;
        QORVLvmVgSbFree(pList->pInfo);
        free(pList);
        pList = pNext;
    }
}
