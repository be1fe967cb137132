// A deep copy of a chain of logical volumes, node for node in the same
// order; nothing half-copied is handed out.
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_lvm.h"

LVM_LV_INFO *QORVLvmLvInfoListDup(const LVM_LV_INFO *pList)
{
    LVM_LV_INFO *pCopy = nullptr;
    LVM_LV_INFO **ppTail = &pCopy;
    for (const LVM_LV_INFO *pNode = pList; pNode; pNode = pNode->pNext) {
        LVM_LV_INFO *pNew = QORVLvmLvInfoAlloc();
        if (!pNew) {
            QORVLvmLvInfoListFree(pCopy);
            return nullptr;
        }
        *pNew = *pNode;
        pNew->pNext = nullptr;
        *ppTail = pNew;
        ppTail = &pNew->pNext;
    }
    return pCopy;
}
