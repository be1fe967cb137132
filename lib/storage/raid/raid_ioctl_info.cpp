// The md driver's description of an array (GET_ARRAY_INFO). ENODEV is the
// driver's answer for a device that is no running array, an expected case
// that is reported but not logged.
#include <linux/major.h>
#include <sys/ioctl.h>
#include <syslog.h>

#include <cerrno>

#include "platform.h"
#include "qlib_err.h"
#include "qorv_raid.h"

int QORVRaidIoctlInfo(int fd, mdu_array_info_t *pArray)
{
    if (!pArray) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (PLATIoctl(fd, GET_ARRAY_INFO, pArray) != 0) {
        if (errno == ENODEV) {
            QLIB_ERR_SET(ERR_NO_DEVICE);
            return -1;
        }
        QLIB_LOG(LOG_DEBUG, "Failed to ioctl for raid status, errno=%m");
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    return 0;
}
