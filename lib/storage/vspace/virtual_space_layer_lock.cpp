// Takes the lock file every process holds around the layer file. A busy
// lock is retried every 50 ms and given up after about 10 seconds.
//
// The lock file lives in "/tmp", where anyone may plant a name first, so it
// is opened without truncating and used only as a file of root's own with
// one link: a link, a hard link or another user's file or folder at its
// name is replaced by a new file, never locked or written through.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_vspace.h"

namespace
{

constexpr int kTries = 201;
constexpr useconds_t kPauseUs = 50 * 1000;

} // namespace

int QORVVirtualSpaceLayerLock(int nOp, FILE **ppLock)
{
    if ((nOp != LOCK_SH && nOp != LOCK_EX) || !ppLock) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int fd = QLIBCFdOpenOwn(VSPACE_LAYER_LOCK_FILE, O_WRONLY | O_CREAT, 0644);
    FILE *fp = fd < 0 ? nullptr : fdopen(fd, "w");
    if (!fp) {
        QLIB_LOGERR("failed to fopen %s, errno=%m", VSPACE_LAYER_LOCK_FILE);
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    for (int nTry = 0; nTry < kTries; ++nTry) {
        if (flock(fileno(fp), nOp | LOCK_NB) == 0) {
            *ppLock = fp;
            return 0;
        }
        QLIB_LOGERR("failed to lock %s, errno=%m", VSPACE_LAYER_LOCK_FILE);
        usleep(kPauseUs);
    }
    (void)fclose(fp);
    return -1;
}
