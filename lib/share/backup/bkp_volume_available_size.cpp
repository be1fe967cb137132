// Free bytes of the volume a backup writes to.
#include "qorv_backup.h"
#include "qorv_bkpconf.h"
#include "qorv_mountvol.h"

uint64_t QORVBkpVolumeAvailableSize(const char *szPath)
{
    if (!szPath) {
        QORV_BKP_LOG(QORV_BKP_MOD_COMMON, "Input bad parameter.");
        return 0;
    }
    QORVVOLINFOLIST info = {};
    if (QORVMountVolInfoGet(szPath, &info) != 0) {
        QORV_BKP_LOG(QORV_BKP_MOD_COMMON, "QORVMountVolInfoGet() failed.");
        return 0;
    }
    return info.ullAvailBytes;
}
