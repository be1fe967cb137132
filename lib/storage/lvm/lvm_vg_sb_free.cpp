// Frees a volume-group record of vgs with its lists.
#include <cstdlib>

#include "qorv_lvm.h"

void QORVLvmVgSbFree(LVM_VG_SB *pVgSb)
{
    if (!pVgSb) {
        return;
    }
    QLIBCSzListFree(pVgSb->pslPvNames);
    QORVLvmLvInfoListFree(pVgSb->pLvList);
    free(pVgSb);
}
