// Whether an md device is a running array.
#include <fcntl.h>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_raid.h"

// Returns 1 for a running array and 0 when the md driver answers ENODEV. It returns -1 for a null
// path, an open failure or any other ioctl error.
int QORVRaidIsDetected(const char *szMdPath)
{
    if (!szMdPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FdGuard dev(open(szMdPath, O_RDONLY | O_CLOEXEC));
    if (dev.fd < 0) {
        QLIB_LOGERR("Failed to open %s, errno=%m", szMdPath);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    mdu_array_info_t array{};
    if (QORVRaidIoctlInfo(dev.fd, &array) != 0) {
        // A device that is not a running array is an expected answer, so it returns 0 without a
        // log line.
        if (QLIBCErrGet() == ERR_NO_DEVICE) {
            return 0;
        }
        QLIB_LOGERR("Failed to ioctl %s, errno=0X%X", szMdPath, QLIBCErrGet());
        return -1;
    }
    return 1;
}
