// write() for the log files, logging a failure with the count asked for.
#include <syslog.h>
#include <unistd.h>

#include "qorv_log.h"

int QORVLogWriteByte(int fd, const void *pBuf, int cbCount)
{
    ssize_t cb = write(fd, pBuf, static_cast<size_t>(cbCount));
    if (cb == -1) {
        syslog(LOG_ERR, "QORVLogWriteByte(): write() error!, input count is [%d]", cbCount);
    }
    return static_cast<int>(cb);
}
