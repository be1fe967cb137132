// Runs one transfer of the push service and judges it: the reply is the
// first non-empty line of the body, the verdict the status code of the
// first line of the response headers.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_push.h"
#include "qorv_push_int.h"

int get_curl_status(char *const rgszCmd[], const char *szHeaderFile, char *szReply, int cbReply)
{
    if (!rgszCmd || !rgszCmd[0] || !szHeaderFile || !szReply || cbReply < 1) {
        syslog(LOG_ERR, "Parameter error.");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    szReply[0] = '\0';
    // Headers of an earlier transfer must not judge this one.
    int fd = open(szHeaderFile, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    if (fd >= 0) {
        close(fd);
    }
    std::vector<char> body(65536, '\0');
    int ret = QLIBCProcExecPipe(rgszCmd[0], rgszCmd, nullptr, 0, body.data(), body.size());
    if (ret < 0 || ret == 255) {
        syslog(LOG_ERR, "Failed to pipe %s", rgszCmd[0]);
        return -1;
    }
    if (PushIReplyLine(body.data(), szReply, cbReply) != 0) {
        syslog(LOG_ERR, "fgets failed.");
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }

    FILE *fp = fopen(szHeaderFile, "re");
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    char szStatus[256] = {};
    bool blRead = fgets(szStatus, sizeof(szStatus), fp) != nullptr;
    (void)fclose(fp);
    if (!blRead) {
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
