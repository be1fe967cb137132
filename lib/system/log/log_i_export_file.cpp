// Writes the text lines of one log file, oldest record first, under the
// log's flock. A walk that a damaged record ends early sets the log's
// next-write offset to where it stopped, still under the lock, so the next
// append overwrites the damage instead of stumbling over it.
//
// The output is often a name in "/tmp" that a web page then hands out: it
// is written only as a file of root's own with one link, and anything else
// at the name (a link, a hard link, another user's file or empty folder)
// is replaced by a new file rather than written through.
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_guard.h"
#include "qorv_log.h"
#include "qorv_log_int.h"

namespace
{

// Writes the next-write offset through a second descriptor of the locked
// file (the lock's own descriptor is read-only).
void ResetNext(int fdLocked, const char *szLog, int32_t next)
{
    FdGuard fd(open(szLog, O_WRONLY | O_CLOEXEC));
    struct stat stLocked, stOpen;
    if (fd.fd < 0 || fstat(fdLocked, &stLocked) != 0 || fstat(fd.fd, &stOpen) != 0 ||
        stLocked.st_dev != stOpen.st_dev || stLocked.st_ino != stOpen.st_ino) {
        QLIB_LOGERR("logfile %s: cannot drop its damaged tail, errno=%m", szLog);
        return;
    }
    (void)LogINextSet(fd.fd, next);
}

} // namespace

int LogIExportFile(const char *szLog, const char *szOutput, const char *szLang)
{
    struct stat st;
    if (stat(szLog, &st) != 0) {
        syslog(LOG_DEBUG, "Quorvane log file %s not exist", szLog);
        QLIB_ERR_SET(ERR_NOT_EXIST);
        return -1;
    }
    FdGuard fdOut(QLIBCFdOpenOwn(szOutput, O_RDWR | O_CREAT | O_TRUNC, 0600));
    if (fdOut.fd < 0) {
        syslog(LOG_ERR, "output log file open failed [%d].\n", errno);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    FilePtr out(fdopen(fdOut.fd, "w"));
    if (!out) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    fdOut.fd = -1; // the stream owns it now
    FdGuard fdLog;
    if (LogIOpenLocked(szLog, O_RDONLY, &fdLog) != 0) {
        syslog(LOG_ERR, "log file lock failed");
        QLIB_ERR_SET(ERR_LOCK);
        return -1;
    }
    std::string log;
    if (LogIReadAll(fdLog.fd, &log) != 0) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    int32_t first = -1, next = -1;
    if (log.size() >= QORV_LOG_HEADER_SIZE && log.compare(0, 4, QORV_LOG_MAGIC) == 0) {
        first = static_cast<int32_t>(LogIGet32(log.data() + QORV_LOG_OFF_FIRST));
        next = static_cast<int32_t>(LogIGet32(log.data() + QORV_LOG_OFF_NEXT));
    }
    bool blWriteFailed = false;
    LogIWalkEnd end = LogIRingWalk(log, first, next, [&](int32_t off, int32_t cb) {
        if (LogIRecordToText(out.get(), log.data() + off + 2, szLang, cb) < 0) {
            blWriteFailed = true;
            return false;
        }
        return true;
    });
    if (fclose(out.release()) != 0 || blWriteFailed) {
        QLIB_LOGERR("cannot write %s, errno=%m", szOutput);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (end.damaged) {
        ResetNext(fdLog.fd, szLog, end.pos);
    }
    return 0;
}
