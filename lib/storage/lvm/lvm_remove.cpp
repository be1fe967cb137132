// Removes a storage pool's LVM: the group, the physical volumes it was
// built on, and whatever the device mapper still holds of it. A failing
// step does not stop the later ones.
#include "qlib_err.h"
#include "qorv_lvm.h"
#include "qorv_lvm_int.h"

int QORVLvmRemove(const char *szVgPath, PQLIBSZLIST pslPvs)
{
    if (!szVgPath) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (QORVLvmVgRemove(szVgPath) < 0) {
        QLIB_LOGERR("failed to remove VG %s", szVgPath);
    }
    for (uint32_t i = 0; pslPvs && i < pslPvs->nItem; ++i) {
        QORVLvmPvRemove(QLIBCSzListGet(pslPvs, static_cast<int>(i)));
    }
    QORVLvmRemoveDev(szVgPath);
    return 0;
}
