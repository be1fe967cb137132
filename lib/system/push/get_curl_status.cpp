// Runs one transfer of the push service and judges it: the reply is the
// first non-empty line of the body, the verdict the status code of the
// first line of the response headers.
//
// The header file lies in "/tmp", and the transfer tool writes it by name:
// it is used only while it is a file of root's own with one link (the
// caller makes it with mkstemp, and another user cannot replace a file of
// root's in "/tmp"), so neither the emptying here nor the tool's write can
// reach another file through it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_guard.h"
#include "qlib_proc.h"
#include "qorv_push.h"
#include "qorv_push_int.h"

int get_curl_status(char *const rgszCmd[], const char *szHeaderFile, char *szReply, int cbReply, const char *pInput,
                    size_t cbInput)
{
    if (!rgszCmd || !rgszCmd[0] || !szHeaderFile || !szReply || cbReply < 1 || (!pInput && cbInput > 0)) {
        syslog(LOG_ERR, "Parameter error.");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    szReply[0] = '\0';
    // Headers of an earlier transfer must not judge this one.
    FdGuard fdHeader(QLIBCFdOpenOwn(szHeaderFile, O_WRONLY | O_TRUNC, 0));
    if (fdHeader.fd < 0) {
        QLIB_LOGERR("Refused header file %s: not a file of root's own (%s)", szHeaderFile, strerror(errno));
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    fdHeader.Close();
    std::vector<char> body(65536, '\0');
    int ret = QLIBCProcExecPipe(rgszCmd[0], rgszCmd, pInput, cbInput, body.data(), body.size());
    if (ret < 0 || ret == 255) {
        syslog(LOG_ERR, "Failed to pipe %s", rgszCmd[0]);
        return -1;
    }
    if (PushIReplyLine(body.data(), szReply, cbReply) != 0) {
        syslog(LOG_ERR, "fgets failed.");
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }

    int fd = QLIBCFdOpenOwn(szHeaderFile, O_RDONLY, 0);
    FilePtr fp(fd < 0 ? nullptr : fdopen(fd, "r"));
    if (!fp) {
        if (fd >= 0) {
            close(fd);
        }
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    char szStatus[256] = {};
    if (!fgets(szStatus, sizeof(szStatus), fp.get())) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    int nVerdict = PushIStatusJudge(szStatus);
    if (nVerdict == -2) {
        syslog(LOG_ERR, "%s(%s:%d): HTTP status parse error: %s\n", "get_curl_status", __FILE_NAME__, __LINE__,
               szStatus);
        return -1;
    }
    return nVerdict;
}
