// Writes a device: the plain write on a real node; on a stand-in, with the
// device's own write rules (flash: locks, NOR semantics) and armed faults.
#include <unistd.h>

#include <cerrno>

#include "plat_emu.h"
#include "platform.h"

ssize_t PLATWrite(int fd, const void *buf, size_t cb)
{
    struct stat st;
    std::string szDevPath = plat::StandInPath(fd, &st);
    if (szDevPath.empty()) {
        return write(fd, buf, cb);
    }
    if (plat::IsMtdPath(szDevPath)) {
        return plat::MtdWrite(fd, szDevPath, st, buf, cb);
    }
    if (int err = plat::NextFault(plat::StateDir(szDevPath), "write")) {
        errno = err;
        return -1;
    }
    return write(fd, buf, cb);
}
