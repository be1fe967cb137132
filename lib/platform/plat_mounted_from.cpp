// Whether the file system mounted at a folder is that of a block device.
// A real device node is its own answer: the mount's device number is the
// node's. A stand-in image file is mounted through a loop device of its
// own (PLATMount), so the mount's device must be a loop device reading and
// writing that very file.
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "plat_emu.h"
#include "platform.h"
#include "qlib_fd.h"

namespace
{

// Whether loop device number n reads and writes the image.
bool LoopBacks(unsigned n, const struct stat &stImage)
{
    std::string szLoop = "/dev/loop" + std::to_string(n);
    FdGuard loop(open(szLoop.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat stLoop;
    loop_info64 info{};
    return loop.fd >= 0 && fstat(loop.fd, &stLoop) == 0 && S_ISBLK(stLoop.st_mode) &&
           major(stLoop.st_rdev) == plat::kLoopMajor && minor(stLoop.st_rdev) == n &&
           ioctl(loop.fd, LOOP_GET_STATUS64, &info) == 0 && info.lo_device == static_cast<uint64_t>(stImage.st_dev) &&
           info.lo_inode == static_cast<uint64_t>(stImage.st_ino);
}

} // namespace

int PLATMountedFrom(const char *szTarget, const char *szDevice)
{
    if (!szTarget || !szDevice) {
        errno = EINVAL;
        return -1;
    }
    // A folder lies on the file system mounted on it; one that nothing is
    // mounted on lies on its parent's, whose device is not the boot device's.
    struct stat stTarget, stDevice;
    if (lstat(szTarget, &stTarget) != 0 || stat(szDevice, &stDevice) != 0) {
        return errno == ENOENT ? 0 : -1;
    }
    if (!S_ISDIR(stTarget.st_mode)) {
        return 0;
    }
    if (S_ISBLK(stDevice.st_mode)) {
        return stDevice.st_rdev == stTarget.st_dev ? 1 : 0;
    }
    if (S_ISREG(stDevice.st_mode) && strncmp(szDevice, "/dev/", 5) == 0 && major(stTarget.st_dev) == plat::kLoopMajor) {
        return LoopBacks(minor(stTarget.st_dev), stDevice) ? 1 : 0;
    }
    return 0;
}
