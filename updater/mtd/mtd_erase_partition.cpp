// Erases a whole MTD partition (every byte becomes 0xFF) before it is written.
#include <syslog.h>

#include <cerrno>

#include "mtd.h"
#include "mtd_internal.h"

int QORVMTDErasePartition(const char *szDevPath)
{
    FdGuard dev;
    mtd_info_user info;
    if (!MtdOpenWhole(__func__, szDevPath, dev, info)) {
        return -1;
    }
    erase_info_user erase{0, info.size};
    if (PLATIoctl(dev.fd, MEMERASE, &erase) != 0) {
        syslog(LOG_ERR, "Could not erase MTD device: %s, errno = %d\n", szDevPath, errno);
        return -1;
    }
    return 0;
}
