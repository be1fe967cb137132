// A new record of a volume group as vgs reports it, with an empty list for
// its physical volumes.
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_lvm.h"

LVM_VG_SB *QORVLvmVgSbAlloc()
{
    LVM_VG_SB *pVgSb = static_cast<LVM_VG_SB *>(calloc(1, sizeof(LVM_VG_SB)));
    if (!pVgSb) {
        QLIB_LOGERR("Failed to allocate LVM_VG_SB , errno=%m");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    pVgSb->pslPvNames = QLIBCSzListAlloc(256);
    if (!pVgSb->pslPvNames) {
        QLIB_LOGERR("Failed to allocate list, errno=0x%X", QLIBCErrGet());
        free(pVgSb);
        return nullptr;
    }
    return pVgSb;
}
