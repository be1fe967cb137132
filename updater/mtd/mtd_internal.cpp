// Opening a flash partition for a request over the whole of it.
#include "mtd_internal.h"

#include <fcntl.h>
#include <syslog.h>

#include <cerrno>

// Both the descriptor and the info are handed back through references; on a false return after a
// successful open, dev.fd still holds the open descriptor.
bool MtdOpenWhole(const char *szFunc, const char *szDevPath, FdGuard &dev, mtd_info_user &info)
{
    if (!szDevPath) {
        syslog(LOG_ERR, "%s(%d): parameter error", szFunc, __LINE__);
        return false;
    }
    dev.fd = open(szDevPath, O_RDWR | O_CLOEXEC);
    if (dev.fd < 0) {
        syslog(LOG_ERR, "%s(%d): fail to open mtd device %s, errno = %d", szFunc, __LINE__, szDevPath, errno);
        return false;
    }
    // Zeroed before the request, so none of the caller's earlier values remain in info.
    info = mtd_info_user{};
    if (PLATIoctl(dev.fd, MEMGETINFO, &info) != 0) {
        syslog(LOG_ERR, "%s(%d): Could not get MTD device info for %s, errno = %d", szFunc, __LINE__, szDevPath, errno);
        return false;
    }
    return true;
}
