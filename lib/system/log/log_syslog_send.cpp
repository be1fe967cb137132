// Forwards one event to the local syslog daemon, which relays it to the
// remote server: a connection of its own to the daemon's stream socket for
// each event.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_log.h"

namespace
{

// Classes 1 to 7 pick their label by index, so the first two both read "System"; any other class
// gives an empty label.
const char *ClassName(int iClass)
{
    static const char *const rgszName[] = {"System", "System",  "Connection",   "CurrentConnection",
                                           "Backup", "UsbCopy", "NetworkBackup"};
    return iClass >= 1 && iClass <= 7 ? rgszName[iClass - 1] : "";
}

int Severity(int iLevel)
{
    // Levels map to the standard syslog severities (informational 6, warning 4, error 3); any
    // other level gives -1.
    switch (iLevel) {
    case QORV_LOG_INFO:
        return 6;
    case QORV_LOG_WARN:
        return 4;
    case QORV_LOG_ERR:
        return 3;
    default:
        return -1;
    }
}

} // namespace

int QORVLogSyslogSend(int iClass, int iLevel, const char *szSentence)
{
    if (!szSentence) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Facility 1 times 8 plus the severity, as syslog encodes a priority: a warning gives 1 * 8 +
    // 4 = 12.
    const int iPriority = 1 * 8 + Severity(iLevel);
    char szTime[64] = "";
    time_t now = time(nullptr);
    struct tm tmNow;
    if (localtime_r(&now, &tmNow)) {
        (void)strftime(szTime, sizeof(szTime), "%Y-%m-%dT%H:%M:%S", &tmNow);
    }
    char szHost[1024];
    if (gethostname(szHost, sizeof(szHost)) != 0) {
        QLIB_LOGERR("Fail to get host name.");
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }

    FdGuard sock(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (sock.fd < 0) {
        QLIB_LOGERR("Fail to create socket: %s", strerror(errno));
        QLIB_ERR_SET(ERR_SOCKET);
        return -1;
    }
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, QORV_SYSLOG_SOCKET, sizeof(QORV_SYSLOG_SOCKET));
    // Failures set ret rather than returning, so the shutdown below runs after a failed connect or
    // write as well.
    int ret = 0;
    if (connect(sock.fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        QLIB_LOGERR("Error connecting to target server: %s", strerror(errno));
        QLIB_ERR_SET(ERR_OPEN);
        ret = -1;
    } else if (QORVLogSyslogSocketWrite(sock.fd, iPriority, szTime, ClassName(iClass), szSentence) != 0) {
        QLIB_LOGERR("Fail to write socket");
        ret = -1;
    }
    (void)shutdown(sock.fd, SHUT_RDWR);
    // 0 only when the whole record reached the daemon's socket.
    return ret;
}
