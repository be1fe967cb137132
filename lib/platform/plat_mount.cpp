// Mounting a block device. A real device node is mounted by the kernel as
// it is. A stand-in (a regular image file at a "/dev/" path) is given a loop
// device of its own, set to go away when its last user does, so unmounting
// the folder is all it takes to give the image back.
//
// Two loop devices over one image would let two mounts write one file
// system behind each other's back, which the kernel cannot see; an image
// that already backs a loop device is therefore in use and answers EBUSY,
// as a block device claimed by another mount does.
#include <dirent.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plat_emu.h"
#include "platform.h"
#include "qlib_fd.h"

namespace
{

using Fd = FdGuard;

// The loop device nodes this view of "/dev" has, in number order.
std::vector<int> LoopNumbers()
{
    std::vector<int> numbers;
    DIR *dir = opendir("/dev");
    if (!dir) {
        return numbers;
    }
    while (struct dirent *ent = readdir(dir)) {
        const char *szName = ent->d_name;
        if (strncmp(szName, "loop", 4) != 0 || szName[4] == '\0' ||
            strspn(szName + 4, "0123456789") != strlen(szName + 4)) {
            continue;
        }
        numbers.push_back(atoi(szName + 4));
    }
    closedir(dir);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::string LoopPath(int n)
{
    return "/dev/loop" + std::to_string(n);
}

// Whether some loop device already reads and writes the image.
bool ImageInUse(const struct stat &stImage)
{
    for (int n : LoopNumbers()) {
        Fd loop(open(LoopPath(n).c_str(), O_RDONLY | O_CLOEXEC));
        loop_info64 info{};
        if (loop.fd >= 0 && ioctl(loop.fd, LOOP_GET_STATUS64, &info) == 0 &&
            info.lo_device == static_cast<uint64_t>(stImage.st_dev) &&
            info.lo_inode == static_cast<uint64_t>(stImage.st_ino)) {
            return true;
        }
    }
    return false;
}

// Binds the image to loop device n. The descriptor of the loop device, or
// -1 with errno (EBUSY: another process took it first).
int BindLoop(int n, int fdImage, bool fReadOnly)
{
    std::string szLoop = LoopPath(n);
    // A device the kernel made on request may have no node in this view of
    // "/dev" yet.
    if (access(szLoop.c_str(), F_OK) != 0 && mknod(szLoop.c_str(), S_IFBLK | 0660, makedev(plat::kLoopMajor, n)) != 0) {
        return -1;
    }
    int fdLoop = open(szLoop.c_str(), (fReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fdLoop < 0) {
        return -1;
    }
    loop_config config{};
    config.fd = static_cast<uint32_t>(fdImage);
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR | (fReadOnly ? LO_FLAGS_READ_ONLY : 0);
    if (ioctl(fdLoop, LOOP_CONFIGURE, &config) == 0) {
        return fdLoop;
    }
    if (errno == EINVAL || errno == ENOTTY) {
        // A kernel older than the one-step request.
        loop_info64 info{};
        info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (ioctl(fdLoop, LOOP_SET_FD, fdImage) == 0) {
            if (ioctl(fdLoop, LOOP_SET_STATUS64, &info) == 0) {
                return fdLoop;
            }
            int err = errno;
            ioctl(fdLoop, LOOP_CLR_FD, 0);
            errno = err;
        }
    }
    int err = errno;
    close(fdLoop);
    errno = err;
    return -1;
}

// A loop device bound to the image: the kernel's free one first, then any
// other that is free. Its descriptor, and its number in *pn.
int AttachLoop(int fdImage, bool fReadOnly, int *pn)
{
    std::vector<int> candidates;
    {
        Fd control(open("/dev/loop-control", O_RDWR | O_CLOEXEC));
        int nFree = control.fd >= 0 ? ioctl(control.fd, LOOP_CTL_GET_FREE) : -1;
        if (nFree >= 0) {
            candidates.push_back(nFree);
        }
    }
    for (int n : LoopNumbers()) {
        candidates.push_back(n);
    }
    for (int n : candidates) {
        int fdLoop = BindLoop(n, fdImage, fReadOnly);
        if (fdLoop >= 0) {
            *pn = n;
            return fdLoop;
        }
    }
    errno = ENOSPC;
    return -1;
}

int MountStandIn(const char *szDevice, const char *szTarget, const char *szType, unsigned long flags, const void *data)
{
    bool fReadOnly = (flags & MS_RDONLY) != 0;
    Fd image(open(szDevice, (fReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC));
    struct stat st;
    if (image.fd < 0 || fstat(image.fd, &st) != 0) {
        return -1;
    }
    if (ImageInUse(st)) {
        errno = EBUSY;
        return -1;
    }
    int nLoop = -1;
    Fd loop(AttachLoop(image.fd, fReadOnly, &nLoop));
    if (loop.fd < 0) {
        return -1;
    }
    if (mount(LoopPath(nLoop).c_str(), szTarget, szType, flags, data) != 0) {
        int err = errno;
        ioctl(loop.fd, LOOP_CLR_FD, 0);
        errno = err;
        return -1;
    }
    // The mount holds the loop device now; it lets go of it when unmounted.
    return 0;
}

} // namespace

int PLATMount(const char *szDevice, const char *szTarget, const char *szType, unsigned long flags, const void *data)
{
    struct stat st;
    if (szDevice && strncmp(szDevice, "/dev/", 5) == 0 && stat(szDevice, &st) == 0 && S_ISREG(st.st_mode)) {
        return MountStandIn(szDevice, szTarget, szType, flags, data);
    }
    return mount(szDevice, szTarget, szType, flags, data);
}
