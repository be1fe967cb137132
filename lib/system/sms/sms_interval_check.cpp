// The rate limit of SMS messages per source: a message may go when the
// interval has passed since the source's last one. Reading the last time
// and recording the new one happen under one flock of the time file, so
// two senders cannot both pass the check. The time file lives in "/tmp":
// only a file of root's own with one link is read and rewritten; anything
// else planted at its name is replaced by a new, empty file.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_sms.h"
#include "qorv_sms_int.h"

int QORVSmsIntervalCheck(int iIntervalOn, int iIntervalMinutes, int iSource)
{
    if (!iIntervalOn) {
        return 0;
    }
    const char *szFile;
    if (iSource == QORV_SMS_SOURCE_SURVEILLANCE) {
        szFile = QORV_SMS_LAST_TIME_SURVEILLANCE;
    } else if (iSource == QORV_SMS_SOURCE_MANAGEMENT) {
        szFile = QORV_SMS_LAST_TIME_MANAGEMENT;
    } else {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }

    FdGuard fd(QLIBCFdOpenOwn(szFile, O_RDWR | O_CREAT, 0644));
    if (fd.fd < 0) {
        QLIB_LOGERR("Failed to open /tmp/LastSmsTime");
        QLIB_LOGERR("Failed to get last sms time");
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    if (!SmsILockFile(fd.fd)) {
        QLIB_LOGERR("Failed to get last sms time");
        QLIB_ERR_SET(ERR_LOCK);
        return -1;
    }
    struct Unlock {
        int fd;
        ~Unlock() { flock(fd, LOCK_UN); }
    } unlock{fd.fd};

    char szLine[1024] = {};
    ssize_t cb = pread(fd.fd, szLine, sizeof(szLine) - 1, 0);
    if (cb < 0) {
        QLIB_LOGERR("Failed to get last sms time");
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    time_t tNow = time(nullptr);
    if (cb == 0) {
        // No message of the source yet (the file was just made).
        if (SmsIWriteTime(fd.fd, tNow) != 0) {
            QLIB_LOGERR("Failed to set las sms time");
            return -1;
        }
        return 0;
    }
    time_t tLast = static_cast<time_t>(strtol(szLine, nullptr, 10));
    if (tNow - tLast < static_cast<time_t>(iIntervalMinutes) * 60) {
        return -1;
    }
    if (SmsIWriteTime(fd.fd, tNow) != 0) {
        QLIB_LOGERR("Failed to set last sms time (%d)", static_cast<int>(tNow));
        return -1;
    }
    return 0;
}
