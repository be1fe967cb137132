// Locks or unlocks a whole MTD partition against erasing and writing.
#include <syslog.h>

#include <cerrno>

#include "mtd.h"
#include "mtd_internal.h"

int QORVMTDILock(const char *szDevPath, int fLock)
{
    FdGuard dev;
    mtd_info_user info;
    if (!MtdOpenWhole(__func__, szDevPath, dev, info)) {
        return -1;
    }
    erase_info_user range{0, info.size};
    if (PLATIoctl(dev.fd, fLock == 1 ? MEMLOCK : MEMUNLOCK, &range) != 0) {
        syslog(LOG_ERR, "Could not lock/unlock MTD device: %s, errno = %d\n", szDevPath, errno);
        return -1;
    }
    return 0;
}
