// A new logical-volume node.
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_lvm.h"

LVM_LV_INFO *QORVLvmLvInfoAlloc()
{
    // calloc zeroes the node, so pNext starts null; the caller owns and frees it.
    LVM_LV_INFO *pLvInfo = static_cast<LVM_LV_INFO *>(calloc(1, sizeof(LVM_LV_INFO)));
    if (!pLvInfo) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
    }
    return pLvInfo;
}
