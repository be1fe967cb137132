// Device-mapper nodes emulated on stand-in files. This machine's kernel
// has no device mapper, so a mapped device is a (sparse) file whose size
// is the size of the device it stands for: BLKGETSIZE64 answers it, and a
// fault armed for the op "getsize" fails the request. Every other request
// is refused with ENOTTY, as for a regular file.
#include "plat_dm_emu.h"

#include <linux/fs.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "plat_emu.h"

namespace plat
{

bool IsDmPath(const std::string &szDevPath)
{
    // "/dev/mapper/<name>" or "/dev/vg<N>/<name>", one name without '/'.
    std::string szRest;
    if (szDevPath.compare(0, 12, "/dev/mapper/") == 0) {
        szRest = szDevPath.substr(12);
    } else if (szDevPath.compare(0, 7, "/dev/vg") == 0) {
        size_t slash = szDevPath.find('/', 7);
        if (slash == std::string::npos || slash == 7 || szDevPath.find_first_not_of("0123456789", 7) != slash) {
            return false;
        }
        szRest = szDevPath.substr(slash + 1);
    } else {
        return false;
    }
    return !szRest.empty() && szRest.find('/') == std::string::npos;
}

int DmIoctl(int fd, const std::string &szDevPath, unsigned long request, void *arg)
{
    if (request != BLKGETSIZE64) {
        errno = ENOTTY;
        return -1;
    }
    if (int err = NextFault(StateDir(szDevPath), "getsize")) {
        errno = err;
        return -1;
    }
    if (!arg) {
        errno = EFAULT;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    uint64_t cbSize = static_cast<uint64_t>(st.st_size);
    memcpy(arg, &cbSize, sizeof(cbSize));
    return 0;
}

} // namespace plat
