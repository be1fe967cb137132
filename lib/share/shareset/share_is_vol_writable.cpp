// Whether a share's volume can take data. The volume itself is asked,
// since a new share's folder does not exist yet.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_mountvol.h"
#include "qorv_share.h"
#include "qorv_shareset.h"

// Returns 1 or 0, never -1. On 0, the error record is set here for a null path, an unmounted
// volume or a read-only one; otherwise it keeps what the failing call set.
int ShareIsVolWritable(const char *szPath)
{
    if (!szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    char szVol[4096];
    if (QORVShareVolPathGet(szPath, szVol, sizeof(szVol)) != 0) {
        return 0;
    }
    QORVVOLINFOLIST info{};
    const char *szAsk = szVol;
    QORVVOLPATH volPath{};
    // USB and SATA volumes are asked by the share's own path rather than its volume path.
    if (QORVVolumePathParse(szPath, &volPath) >= 1 &&
        (volPath.nKind == QORV_VOLUME_USB || volPath.nKind == QORV_VOLUME_SATA)) {
        szAsk = szPath;
    }
    if (QORVMountVolInfoGet(szAsk, &info) != 0) {
        QLIB_LOGERR("QORVMountVolInfoGet() failed[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return 0;
    }
    if (!info.blMounted) {
        QLIB_ERR_SET(ERR_NO_VOLUME);
        return 0;
    }
    // External disks pass even when reported not writable.
    if (!info.blWritable && info.nKind != QORV_VOLUME_USB && info.nKind != QORV_VOLUME_SATA) {
        QLIB_ERR_SET(ERR_READ_ONLY_FS);
        return 0;
    }
    return 1;
}
