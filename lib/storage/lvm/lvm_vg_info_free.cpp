// Drops one holder of a volume-group record. The spaces cut from one pool
// share a single record, so only the last holder frees it.
#include <cstdlib>

#include "qorv_lvm.h"

void QORVLvmVgInfoFree(LVM_VG_INFO *pVgInfo)
{
    if (!pVgInfo) {
        return;
    }
    if (pVgInfo->nRefCount >= 2) {
        --pVgInfo->nRefCount;
        return;
    }
    QLIBCSzListFree(pVgInfo->pslPvNames);
    QORVLvmLvInfoListFree(pVgInfo->pLvList);
    free(pVgInfo);
}
