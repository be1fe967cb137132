// The unit's serial numbers, as the appliance kernel reports them: the
// maker's serial and the custom serial a reseller may set.
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qorv_sysfacts.h"

int QORVExternalGetSerialNumber(char *szSerial, int cbSize, int kind)
{
    if (!szSerial) {
        QLIB_LOGERR("szSerial can't be null");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (cbSize < 1) {
        QLIB_LOGERR("cbSize(%d) must be large than 0", cbSize);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szPath = nullptr;
    if (kind == QORV_SERIAL) {
        szPath = SZF_SYS_SERIAL;
    } else if (kind == QORV_SERIAL_CUSTOM) {
        szPath = SZF_SYS_CUSTOM_SERIAL;
    } else {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }

    // Cleared first, so every byte past what is read is a NUL and the caller sees an empty string
    // on any failure below.
    memset(szSerial, 0, static_cast<size_t>(cbSize));
    int fd = open(szPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // One byte is kept back for the terminator; a cbSize of 1 reads nothing and gives an empty
    // serial with 0.
    size_t cbWant = static_cast<size_t>(cbSize) - 1, cbDone = 0;
    while (cbDone < cbWant) {
        ssize_t cb = read(fd, szSerial + cbDone, cbWant - cbDone);
        // A read cut short by a signal is retried.
        if (cb < 0 && errno == EINTR) {
            continue;
        }
        if (cb < 0) {
            close(fd);
            // Cleared again so a partial serial never reaches the caller.
            memset(szSerial, 0, static_cast<size_t>(cbSize));
            QLIB_ERR_SET(ERR_READ);
            return -1;
        }
        if (cb == 0) {
            break;
        }
        cbDone += static_cast<size_t>(cb);
    }
    close(fd);
    // Only the first line is kept: "ABC\nX" becomes "ABC".
    char *pLf = strchr(szSerial, '\n');
    if (pLf) {
        *pLf = '\0';
    }
    return 0;
}
