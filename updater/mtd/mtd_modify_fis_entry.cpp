// Rewrites one entry of the RedBoot FIS directory (flash base, size, data
// length) through the appliance kernel's FIS-entry request on the directory
// device.
#include <fcntl.h>
#include <syslog.h>

#include <cerrno>
#include <cstring>

#include "mtd.h"
#include "qlib_fd.h"

int QORVMTDModifyFISEntry(const char *szDevPath, const FISEntryUpdate *pstEntry)
{
    if (!szDevPath || !pstEntry) {
        syslog(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
        return -1;
    }
    FdGuard dev(open(szDevPath, O_RDWR | O_CLOEXEC));
    if (dev.fd < 0) {
        syslog(LOG_ERR, "%s(%d): fail to open mtd device %s, errno = %d", __func__, __LINE__, szDevPath, errno);
        return -1;
    }
    // The kernel takes at most 15 characters of the name; the rest is zero.
    FISEntryUpdate update = *pstEntry;
    memset(update.name, 0, sizeof(update.name));
    memcpy(update.name, pstEntry->name, strnlen(pstEntry->name, sizeof(update.name) - 1));
    if (PLATIoctl(dev.fd, PLAT_MTD_SET_FIS_ENTRY, &update) != 0) {
        syslog(LOG_ERR, "%s: Failed to set the mtd info of %s by ioctl, errno = %d\n", __func__, szDevPath, errno);
        return -1;
    }
    return 0;
}
