// Shuts a file that is about to receive a secret (a password, a hash, a key,
// a token or a scrambled secret) to the users who must not read it. Writers
// that append to such a file, or rewrite it keeping its mode, would
// otherwise leave the mode an older release gave it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_fd.h"

int QLIBCFdMakePrivate(const char *szPath, mode_t mode)
{
    if (!szPath) {
        errno = EINVAL;
        return -1;
    }
    FdGuard fd(open(szPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.fd < 0) {
        return errno == ENOENT ? 0 : -1;
    }
    struct stat st;
    if (fstat(fd.fd, &st) != 0) {
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EPERM;
        return -1;
    }
    if ((st.st_mode & 07777) != mode && fchmod(fd.fd, mode) != 0) {
        return -1;
    }
    return 0;
}
