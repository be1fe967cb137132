// Opens a file of the auto-block list and takes its flock, trying once a
// second for up to 30 tries, as every process that touches the list does.
// A file created here gets mode 0644 whatever the caller's mask: the list
// is root's, and no one else may change it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_err.h"
#include "qorv_firewall.h"

namespace
{

struct MaskCleared {
    mode_t old = umask(0);
    ~MaskCleared() { umask(old); }
};

} // namespace

int QORVAutoBlockFileOpen(const char *szPath, int nOpenFlags, int nLockOp)
{
    MaskCleared mask;
    if (!szPath || nOpenFlags < 0 || nLockOp < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    for (int iTry = 1; iTry <= QORV_AUTOBLOCK_OPEN_TRIES; ++iTry) {
        int fd = open(szPath, nOpenFlags | O_CLOEXEC, 0644);
        if (fd < 0 && errno == ENOENT) {
            QLIB_ERR_SET(ERR_NOT_EXIST);
            return -1;
        }
        // A link refused by O_NOFOLLOW, a name taken for O_EXCL or a folder
        // stays what it is: waiting half a minute for it would only let a
        // name planted in "/tmp" hold up the caller.
        if (fd < 0 && (errno == ELOOP || errno == EEXIST || errno == EISDIR)) {
            QLIB_LOGERR("Open [%s] failed, errno=%d(%m)", szPath, errno);
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        if (fd >= 0) {
            if (flock(fd, nLockOp) == 0) {
                return fd;
            }
            int err = errno;
            close(fd);
            errno = err;
        }
        if (iTry == QORV_AUTOBLOCK_OPEN_TRIES) {
            break;
        }
        sleep(1);
    }
    QLIB_LOGERR("Open and lock [%s] failed exceeds try count for %d(%m)", szPath, errno);
    QLIB_ERR_SET(ERR_LOCK);
    return -1;
}
