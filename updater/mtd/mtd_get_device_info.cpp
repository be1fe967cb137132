// Reads the information block (size, erase size) of an MTD device.
#include <fcntl.h>
#include <syslog.h>

#include <cerrno>
#include <cstring>

#include "mtd.h"
#include "qlib_fd.h"

int QORVMTDGetDeviceInfo(const char *szDevPath, void *pBuf, size_t cbBuf)
{
    // cbBuf must hold a whole mtd_info_user (32 bytes, as mtd.h asserts), because MEMGETINFO
    // writes that much into pBuf.
    if (!szDevPath || !pBuf || cbBuf < sizeof(mtd_info_user)) {
        syslog(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
        return -1;
    }
    FdGuard dev(open(szDevPath, O_RDONLY | O_CLOEXEC));
    if (dev.fd < 0) {
        syslog(LOG_ERR, "%s(%d): fail to open mtd device, errno = %d", __func__, __LINE__, errno);
        return -1;
    }
    // The whole buffer is zeroed first, so any bytes past the 32-byte information block read as
    // zero.
    memset(pBuf, 0, cbBuf);
    if (PLATIoctl(dev.fd, MEMGETINFO, pBuf) != 0) {
        syslog(LOG_ERR, "%s(%d): fail to get mtd size, errno = %d", __func__, __LINE__, errno);
        return -1;
    }
    return 0;
}
