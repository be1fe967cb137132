// Reads one 512-byte sector of a device. The offset is computed in 64 bits,
// so every sector of a disk larger than 2 TiB is reachable.
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "../qorv_storage_int.h"
#include "platform.h"
#include "qlib_err.h"
#include "qorv_disk.h"

int QORVReadOneSectorFromDev(const char *szDev, uint64_t ullSector, unsigned char *pBuf)
{
    if (!szDev || !pBuf) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // A bare name is given the prefix, so "sdb" becomes "/dev/sdb".
    std::string szPath = strncmp(szDev, "/dev/", 5) == 0 ? std::string(szDev) : std::string("/dev/") + szDev;
    // The path is cut to DISK_DEV_PATH_SIZE - 1 characters.
    szPath.resize(std::min<size_t>(szPath.size(), DISK_DEV_PATH_SIZE - 1));
    FdGuard dev(open(szPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (dev.fd < 0) {
        syslog(LOG_ERR, "%s(%d): failed to open device [%s] (errno = %d)", __func__, __LINE__, szPath.c_str(), errno);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // Sector 0 needs no seek on a freshly opened descriptor. A sector above INT64_MAX /
    // DISK_SECTOR_SIZE would overflow the offset, so with 512-byte sectors, sector 2^54 and above
    // are refused.
    if (ullSector != 0 && (ullSector > static_cast<uint64_t>(INT64_MAX) / DISK_SECTOR_SIZE ||
                           lseek(dev.fd, static_cast<off_t>(ullSector * DISK_SECTOR_SIZE), SEEK_SET) < 0)) {
        syslog(LOG_ERR, "%s(%d): failed to seek device [%s] (errno = %d)", __func__, __LINE__, szPath.c_str(), errno);
        return -1;
    }
    // A short read counts as failure. pBuf must hold DISK_SECTOR_SIZE bytes.
    if (PLATRead(dev.fd, pBuf, DISK_SECTOR_SIZE) != DISK_SECTOR_SIZE) {
        syslog(LOG_ERR, "%s(%d): failed to read device [%s] (errno = %d)", __func__, __LINE__, szPath.c_str(), errno);
        QLIB_ERR_SET(ERR_IO);
        return -1;
    }
    return 0;
}
