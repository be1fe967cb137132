// Writes a short text at the start of a file under an exclusive flock,
// without truncating it: readers of the progress file take the text up to
// its second colon, so a shorter line may leave an older tail behind.
// The file lives in "/tmp", where a local user may plant a name first, so
// only a file of root's own is written; anything else there is replaced.
// The lock wait is bounded (about 7 ms) so reporting never holds up patching.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qlib_fd.h"
#include "qlib_guard.h"
#include "updater.h"
#include "updater_log.h"

int UPDTWriteLockedFile(const char *szPath, const char *szText, int fRetry)
{
    int fdOpen = QLIBCFdOpenOwn(szPath, O_RDWR | O_CREAT, 0644);
    FilePtr fp(fdOpen < 0 ? nullptr : fdopen(fdOpen, "r+"));
    if (!fp) {
        int err = errno;
        if (fdOpen >= 0) {
            close(fdOpen);
        }
        UPDT_LIB_LOG("cannot open %s as a file of its own: %s", szPath, strerror(err));
        return -1;
    }
    int fd = fileno(fp.get());
    bool fLocked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    for (int i = 0; !fLocked && fRetry && i < 20; ++i) {
        usleep(337);
        fLocked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    if (!fLocked) {
        return -2;
    }
    // The stream is flushed before the unlock, so no reader sees the line
    // half written.
    bool fWritten = fputs(szText, fp.get()) >= 0 && fflush(fp.get()) == 0;
    flock(fd, LOCK_UN);
    return fWritten ? 0 : -3;
}
