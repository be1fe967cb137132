// The one checked open behind QLIBCFdOpenOwn and QLIBCFdOpenOneLinkAt:
// nothing planted at a name (a link, a hard link to another file, a file or
// folder of another user, a FIFO) is ever written through, read or stalled
// on. The check is made on the descriptor, after the open, so the name
// cannot be swapped between a look and the open.
#include "qlib_fd_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_fd.h"

namespace qlibfd
{

namespace
{

// Why what stands at the name is not what the caller may use; 0 when it is.
int ForeignReason(const struct stat &st, bool blAnyOwner)
{
    // Root's files are trusted by every process; another user's only by
    // that user's own processes, unless the files of the folder belong to
    // their users anyway (a share).
    if (!S_ISREG(st.st_mode) || (!blAnyOwner && st.st_uid != 0 && st.st_uid != geteuid())) {
        return EPERM;
    }
    if (st.st_nlink != 1) {
        return EMLINK;
    }
    return 0;
}

// Opens what stands at the name now and keeps it only when the caller may
// use it. A FIFO or socket planted there must not block the open, so it is
// made non-blocking and set back once the file is accepted.
int OpenExisting(int fdDir, const char *szName, int flags, bool blAnyOwner)
{
    int fd =
        openat(fdDir, szName, (flags & ~(O_CREAT | O_EXCL | O_TRUNC)) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A folder opened for writing, or a socket or FIFO without a
        // reader, is as foreign as one opened and looked at.
        if (errno == EISDIR || errno == ENXIO) {
            errno = EPERM;
        }
        return -1;
    }
    struct stat st;
    int err = fstat(fd, &st) == 0 ? ForeignReason(st, blAnyOwner) : errno;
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

int OpenChecked(int fdDir, const char *szName, int flags, mode_t mode, bool blAnyOwner)
{
    if (!szName) {
        errno = EINVAL;
        return -1;
    }
    // A planter may put a new name back between the removal and the
    // exclusive create; a few rounds outlast a race, not a loop.
    for (int round = 0; round < 4; ++round) {
        int fd = OpenExisting(fdDir, szName, flags, blAnyOwner);
        if (fd >= 0 || !(flags & O_CREAT)) {
            return fd;
        }
        if (errno != ENOENT) {
            int err = errno;
            if (err != ELOOP && err != EPERM && err != EMLINK) {
                return -1;
            }
            if (QLIBCFdRemoveAt(fdDir, szName) != 0) {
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

} // namespace qlibfd
