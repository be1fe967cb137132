// Free bytes of the volume a backup writes to.
#include "qlib_err.h"
#include "qorv_backup.h"
#include "qorv_bkpconf.h"
#include "qorv_mountvol.h"

uint64_t QORVBkpVolumeAvailableSize(const char *szPath)
{
    if (!szPath) {
        QLIB_LOGERR("Input bad parameter.");
        return 0;
    }
    QORVVOLINFOLIST info = {};
    if (QORVMountVolInfoGet(szPath, &info) != 0) {
        QLIB_LOGERR("QORVMountVolInfoGet() failed.");
        return 0;
    }
    return info.ullAvailBytes;
}
