// Opening names in shares: nothing planted at a name (a link, a hard link
// to another file, a FIFO) is ever followed, written, read or stalled on.
// The check is made on the descriptor, after the open, so the name cannot
// be swapped between a look and the open.
#include "qorv_share_names_int.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sharenames
{

namespace
{

// Opens what stands at the name now and keeps it only when it is a
// regular file with one link. A FIFO or socket planted there must not block
// the open, so it is made non-blocking and set back once accepted.
int OpenExisting(int fdDir, const char *szName, int flags)
{
    int fd =
        openat(fdDir, szName, (flags & ~(O_CREAT | O_EXCL | O_TRUNC)) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EISDIR || errno == ENXIO) {
            errno = EPERM;
        }
        return -1;
    }
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        err = EPERM;
    } else if (st.st_nlink != 1) {
        err = EMLINK;
    }
    if (err == 0 && !(flags & O_NONBLOCK) && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        err = errno;
    }
    if (err == 0 && (flags & O_TRUNC) && ftruncate(fd, 0) != 0) {
        err = errno;
    }
    if (err != 0) {
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

} // namespace

int OpenOneLinkAt(int fdDir, const char *szName, int flags, mode_t mode)
{
    if (!szName) {
        errno = EINVAL;
        return -1;
    }
    // A planter may put a new name back between the removal and the
    // exclusive create; a few rounds outlast a race, not a loop.
    for (int round = 0; round < 4; ++round) {
        int fd = OpenExisting(fdDir, szName, flags);
        if (fd >= 0 || !(flags & O_CREAT)) {
            return fd;
        }
        if (errno != ENOENT) {
            int err = errno;
            if (err != ELOOP && err != EPERM && err != EMLINK) {
                return -1;
            }
            if (RemoveAt(fdDir, szName) != 0) {
                return -1;
            }
        }
        fd = openat(fdDir, szName, (flags & ~O_TRUNC) | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

int OpenOneLink(const char *szPath, int flags, mode_t mode)
{
    return OpenOneLinkAt(AT_FDCWD, szPath, flags, mode);
}

int OpenFolder(const char *szPath)
{
    if (!szPath) {
        errno = EINVAL;
        return -1;
    }
    return open(szPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int RemoveAt(int fdDir, const char *szName)
{
    if (unlinkat(fdDir, szName, 0) == 0 || errno == ENOENT) {
        return 0;
    }
    if (errno == EISDIR || errno == EPERM) {
        struct stat st;
        if (fstatat(fdDir, szName, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            return unlinkat(fdDir, szName, AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : -1;
        }
    }
    return -1;
}

} // namespace sharenames
