// Records a message's time in a rate-limit file. The file is opened without
// emptying it and is rewritten only under its flock, so a reader holding
// the lock never finds it empty. It lives in "/tmp": only a file of root's
// own with one link is written; anything else at its name is replaced.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_sms.h"
#include "qorv_sms_int.h"

int SmsILastTimeSet(time_t tTime, const char *szFile)
{
    if (!szFile) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FdGuard fd(QLIBCFdOpenOwn(szFile, O_WRONLY | O_CREAT, 0644));
    if (fd.fd < 0) {
        QLIB_LOGERR("Failed to open /tmp/LastSmsTime");
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    if (!SmsILockFile(fd.fd)) {
        QLIB_ERR_SET(ERR_LOCK);
        return -1;
    }
    int ret = SmsIWriteTime(fd.fd, tTime);
    flock(fd.fd, LOCK_UN);
    return ret;
}
