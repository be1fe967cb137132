// Finds a volume group in a list by its UUID or by one of its physical
// volumes (the name compared whole).
#include <syslog.h>

#include <cstring>

#include "qlib_err.h"
#include "qorv_lvm.h"

int QORVLvmVgSbListSearch(LVM_VG_SB_LIST *pList, const LVM_VG_SB_KEY *pKey, LVM_VG_SB **ppVgSb)
{
    if (!pKey || !ppVgSb) {
        QLIB_LOG(LOG_DEBUG, "Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    for (LVM_VG_SB_LIST *pNode = pList; pNode; pNode = pNode->pNext) {
        LVM_VG_SB *pVgSb = pNode->pInfo;
        if (!pVgSb) {
            continue;
        }
        if ((pKey->szUuid && strcmp(pVgSb->szUuid, pKey->szUuid) == 0) ||
            (pKey->szPvName && pVgSb->pslPvNames && QLIBCSzListFind(pVgSb->pslPvNames, pKey->szPvName) >= 0)) {
            *ppVgSb = pVgSb;
            return 1;
        }
    }
    *ppVgSb = nullptr;
    return 0;
}
