// Writes a short text at the start of a file under an exclusive flock,
// without truncating it: readers of the progress file take the text up to
// its second colon, so a shorter line may leave an older tail behind.
// The lock wait is bounded (about 7 ms) so reporting never holds up patching.
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include "qlib_guard.h"
#include "updater.h"

int UPDTWriteLockedFile(const char *szPath, const char *szText, int fRetry)
{
    FilePtr fp(fopen(szPath, "r+e"));
    if (!fp) {
        fp.reset(fopen(szPath, "we"));
    }
    if (!fp) {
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
