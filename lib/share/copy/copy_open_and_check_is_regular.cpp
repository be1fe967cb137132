// Opens a file the copy reads or writes: never through a symbolic link and
// never anything but a regular file, so that a link or a FIFO planted at a
// path cannot redirect or stall the copy; and a file to be written only with
// one link, so that a hard link planted at a destination's name cannot make
// the copy write the file it shares its data with.
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_err.h"
#include "qorv_copy.h"

int QORVCopyOpenAndCheckIsRegular(const char *szPath, int flags, mode_t mode, struct stat *pst)
{
    if (!szPath || !pst) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int fd = open(szPath, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        int err = errno;
        QLIB_ERR_SET(ERR_OPEN);
        errno = err;
        return -1;
    }
    if (fstat(fd, pst) != 0) {
        int err = errno;
        QLIB_LOGERR("stat src: [%s] [(%d)%m]", szPath, err);
        close(fd);
        errno = err;
        return -1;
    }
    if (!S_ISREG(pst->st_mode)) {
        close(fd);
        errno = S_ISDIR(pst->st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    if ((flags & O_ACCMODE) != O_RDONLY && pst->st_nlink != 1) {
        close(fd);
        errno = EMLINK;
        return -1;
    }
    // F_SETFL takes only the status flags (append, direct, no-atime,
    // non-blocking), so the caller's open flags set them without asking
    // the kernel for the current ones first.
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}
