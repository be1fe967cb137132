// A new volume-group record of a space, with an empty list for the paths
// of its physical volumes.
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_lvm.h"

LVM_VG_INFO *QORVLvmVgInfoAlloc()
{
    LVM_VG_INFO *pVgInfo = static_cast<LVM_VG_INFO *>(calloc(1, sizeof(LVM_VG_INFO)));
    if (!pVgInfo) {
        QLIB_LOGERR("failed to alloc VG info, errno=%m");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    pVgInfo->pslPvNames = QLIBCSzListAlloc(128);
    if (!pVgInfo->pslPvNames) {
        QLIB_LOGERR("failed to alloc PV list, errno=%m");
        free(pVgInfo);
        return nullptr;
    }
    return pVgInfo;
}
