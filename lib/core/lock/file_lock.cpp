// Takes a set of lock files, all or none. One attempt takes every asked
// lock without waiting and gives them all back when one is busy, so a
// process never waits while holding part of a set; attempts repeat every
// 50 ms until the time-out.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "qlib_err.h"
#include "qlib_lock_table.h"

namespace
{

enum AttemptResult { kTaken, kBusy, kUpgradeRefused };

AttemptResult Attempt(uint32_t uMask, int op)
{
    std::vector<QLIBFILELOCK *> touched;
    auto giveBackTouched = [&touched] {
        for (QLIBFILELOCK *pRow : touched) {
            QLIBILockGiveBack(pRow);
        }
    };
    bool bAll = true;
    for (QLIBFILELOCK *pRow = gQlibFileLock; pRow->bit; ++pRow) {
        if (!(pRow->bit & uMask)) {
            continue;
        }
        if (pRow->fp) {
            ++pRow->count;
            touched.push_back(pRow);
            // A shared hold cannot become exclusive: another process may
            // share it, and giving it up to retake it would break the hold.
            if ((pRow->op & LOCK_SH) && (op & LOCK_EX)) {
                giveBackTouched();
                return kUpgradeRefused;
            }
            continue;
        }
        int fd = open(pRow->szPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        // Only a regular file is a lock file: what else stands at its name
        // is passed over like a missing one.
        FILE *fp = fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ? nullptr : fdopen(fd, "r");
        if (!fp) {
            if (fd >= 0) {
                close(fd);
            }
            bAll = false;
            continue;
        }
        pRow->fp = fp;
        pRow->count = 1;
        touched.push_back(pRow);
        if (flock(fd, op) != 0) {
            giveBackTouched();
            return kBusy;
        }
        pRow->op = op;
    }
    if (!bAll) {
        giveBackTouched();
        return kBusy;
    }
    return kTaken;
}

} // namespace

int QLIBCFileLock(uint32_t uLock, int timeout)
{
    if (QLIBCFileLockCheckDir() != 0) {
        return -1;
    }
    uint32_t uMask = uLock & ~QLIB_LOCK_OP_MASK;
    int op = static_cast<int>(uLock & QLIB_LOCK_OP_MASK);
    // The attempt counter grows by 5 per 50 ms pause: T seconds allow
    // T * 20 + 1 attempts.
    int64_t limit = static_cast<int64_t>(timeout) * 100;
    for (int64_t e = 0;; e += 5) {
        switch (Attempt(uMask, op)) {
        case kTaken:
            return 0;
        case kUpgradeRefused:
            QLIB_ERR_SET(ERR_LOCK);
            return -1;
        case kBusy:
            break;
        }
        if (timeout != -1 && e + 5 > limit) {
            QLIB_ERR_SET(ERR_LOCK);
            return -1;
        }
        usleep(50000);
    }
}
