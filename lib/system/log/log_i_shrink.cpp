// Rewrites a log that outgrew its limit: its newest records, in ring order,
// go behind a fresh header in a new file beside it, which replaces the log
// by rename(). The log's flock is held from before reading until after the
// rename, so no append can land in the old file after it was copied;
// appends waiting for the lock find the path renamed and open the new file.
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qorv_log.h"
#include "qorv_log_int.h"

namespace
{

bool WriteAll(int fd, const char *p, size_t cb)
{
    while (cb > 0) {
        ssize_t n = QORVLogWriteByte(fd, p, static_cast<int>(cb));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        cb -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

int LogIShrink(long cbLimit, const char *szPath)
{
    FdGuard fd;
    if (LogIOpenLocked(szPath, O_RDONLY, &fd) != 0) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    return LogIShrinkLocked(fd.fd, cbLimit, szPath);
}

int LogIShrinkLocked(int fd, long cbLimit, const char *szPath)
{
    std::string log;
    if (LogIReadAll(fd, &log) != 0) {
        QLIB_LOGERR("logfile %s read failed, errno=%m", szPath);
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    // Another process may have shrunk it while this one waited for the lock.
    long cbDrop = static_cast<long>(log.size()) - cbLimit;
    if (cbDrop <= 0) {
        return 0;
    }
    int32_t first = QORV_LOG_HEADER_SIZE, next = QORV_LOG_HEADER_SIZE;
    if (log.size() >= QORV_LOG_HEADER_SIZE && log.compare(0, 4, QORV_LOG_MAGIC) == 0) {
        first = static_cast<int32_t>(LogIGet32(log.data() + QORV_LOG_OFF_FIRST));
        next = static_cast<int32_t>(LogIGet32(log.data() + QORV_LOG_OFF_NEXT));
    }
    std::vector<std::pair<int32_t, int32_t>> records;
    LogIRingWalk(log, first, next, [&](int32_t off, int32_t cb) {
        records.emplace_back(off, cb);
        return true;
    });
    // The oldest records go until enough bytes are dropped.
    size_t iKeep = 0;
    for (long cbDropped = 0; iKeep < records.size() && cbDropped < cbDrop; ++iKeep) {
        cbDropped += records[iKeep].second;
    }

    char szTmp[4096];
    std::string prefix = std::string(szPath) + ".";
    if (QLIBCFileTmpName(prefix.c_str(), szTmp, sizeof(szTmp)) != 0) {
        return -1;
    }
    int fdTmp = -1;
    for (int count = 0;; ++count) {
        {
            LogIUmaskZero mask;
            fdTmp = open(szTmp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        }
        if (fdTmp >= 0) {
            break;
        }
        if (count >= LOGI_RETRIES || errno == EEXIST) {
            QLIB_LOGERR("logfile %s: cannot create %s, errno=%m", szPath, szTmp);
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        sleep(1);
    }
    // Only a file this call made is removed on failure: a name already
    // taken (EEXIST) is someone else's.
    TempFile tmp(szTmp, szPath);
    tmp.fd = fdTmp;

    std::string out(QORV_LOG_HEADER_SIZE, '\0');
    out.replace(0, 4, QORV_LOG_MAGIC);
    for (size_t i = iKeep; i < records.size(); ++i) {
        out.append(log, static_cast<size_t>(records[i].first), static_cast<size_t>(records[i].second));
    }
    LogIPut32(out.data() + QORV_LOG_OFF_FIRST, QORV_LOG_HEADER_SIZE);
    LogIPut32(out.data() + QORV_LOG_OFF_NEXT, static_cast<uint32_t>(out.size()));
    if (!WriteAll(tmp.fd, out.data(), out.size())) {
        syslog(LOG_ERR, "sdk/qorvlog1.c : line %d", 171);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    bool blSynced = fsync(tmp.fd) == 0 && fchmod(tmp.fd, 0600) == 0;
    int fdClosing = tmp.fd;
    tmp.fd = -1;
    if (close(fdClosing) != 0 || !blSynced) {
        syslog(LOG_ERR, "sdk/qorvlog1.c : line 533");
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (rename(szTmp, szPath) != 0) {
        QLIB_LOGERR("logfile %s: rename failed, errno=%m", szPath);
        QLIB_ERR_SET(ERR_RENAME);
        return -1;
    }
    tmp.committed = true;
    return 0;
}
