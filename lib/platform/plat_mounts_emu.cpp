/*
 * Hands out the mount table as one descriptor. Without an emulated mounts file it opens the
 * kernel's "/proc/mounts" directly; otherwise it copies the kernel's lines and then the emulated
 * ones into a memory file and rewinds it.
 */
#include "plat_mounts_emu.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "platform.h"

namespace
{

bool Append(int fdTo, const char *szFrom)
{
    int fd = open(szFrom, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing source copies nothing and still counts as success.
        return errno == ENOENT;
    }
    char buf[4096];
    ssize_t cb;
    bool ok = true;
    while ((cb = read(fd, buf, sizeof(buf))) > 0) {
        // A short write may leave errno unset, which is why MountsOpen falls back to EIO.
        if (write(fdTo, buf, static_cast<size_t>(cb)) != cb) {
            ok = false;
            break;
        }
    }
    if (cb < 0) {
        ok = false;
    }
    close(fd);
    return ok;
}

} // namespace

namespace plat
{

int MountsOpen(int flags)
{
    if (access(PLAT_EMU_ROOT "/proc/mounts", F_OK) != 0) {
        return open("/proc/mounts", O_RDONLY | flags);
    }
    int fd = memfd_create("mounts", (flags & O_CLOEXEC) ? MFD_CLOEXEC : 0);
    if (fd < 0) {
        return -1;
    }
    // The rewind lets readers start at the kernel's first line.
    if (!Append(fd, "/proc/mounts") || !Append(fd, PLAT_EMU_ROOT "/proc/mounts") || lseek(fd, 0, SEEK_SET) != 0) {
        int err = errno;
        close(fd);
        errno = err ? err : EIO;
        return -1;
    }
    return fd;
}

} // namespace plat
