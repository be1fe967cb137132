// Sends one forwarded event: "<priority>time class sentence" in a
// zero-filled 1024-byte record, all of which goes out, trailing zeros
// included, as the syslog daemon reads whole records.
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qlib_err.h"
#include "qorv_log.h"

int QORVLogSyslogSocketWrite(int fdSocket, int iPriority, const char *szTime, const char *szClass,
                             const char *szSentence)
{
    if (fdSocket < 0 || !szTime || !szClass || !szSentence) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char record[QORV_LOG_SYSLOG_RECORD_SIZE] = {};
    (void)snprintf(record, sizeof(record), "<%i>%s %s %s", iPriority, szTime, szClass, szSentence);
    size_t cbSent = 0;
    while (cbSent < sizeof(record)) {
        ssize_t cb = send(fdSocket, record + cbSent, sizeof(record) - cbSent, MSG_NOSIGNAL);
        if (cb < 0 && errno == EINTR) {
            continue;
        }
        if (cb <= 0) {
            QLIB_LOGERR("Fail to send syslog message to socket: %s", strerror(errno));
            QLIB_ERR_SET(ERR_WRITE);
            return -1;
        }
        cbSent += static_cast<size_t>(cb);
    }
    return 0;
}
