// Opens a device node: the plain open on a real node; on a stand-in, with
// the faults armed for "open" (a card reader without a card answers
// ENOMEDIUM there).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "plat_emu.h"
#include "platform.h"

int PLATOpenDevice(const char *szPath, int flags)
{
    int fd = open(szPath, flags);
    if (fd < 0) {
        return -1;
    }
    std::string szDevPath = plat::StandInPath(fd);
    if (!szDevPath.empty()) {
        if (int err = plat::NextFault(plat::StateDir(szDevPath), "open")) {
            close(fd);
            errno = err;
            return -1;
        }
    }
    return fd;
}
