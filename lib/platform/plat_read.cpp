// Reads a device: the plain read on a real node; on a stand-in, with the
// faults armed for it.
#include <unistd.h>

#include <cerrno>

#include "plat_emu.h"
#include "platform.h"

ssize_t PLATRead(int fd, void *buf, size_t cb)
{
    std::string szDevPath = plat::StandInPath(fd);
    if (szDevPath.empty()) {
        return read(fd, buf, cb);
    }
    if (plat::IsMtdPath(szDevPath)) {
        return plat::MtdRead(fd, szDevPath, buf, cb);
    }
    if (int err = plat::NextFault(plat::StateDir(szDevPath), "read")) {
        errno = err;
        return -1;
    }
    return read(fd, buf, cb);
}
