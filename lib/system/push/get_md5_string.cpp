// The MD5 digest of a text, from the system's digest tool: the text goes
// in on its standard input and the digest is the last word of its answer
// ("MD5(stdin)= <hex>").
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_push.h"

int GetMd5String(const char *szText, char *szDigest, int cbDigest)
{
    if (!szText) {
        QLIB_LOG(LOG_ERR, "Invalid input.");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!szDigest || cbDigest < 1) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char *rgszArgv[] = {const_cast<char *>(QORV_PUSH_OPENSSL), const_cast<char *>("md5"), const_cast<char *>("-hex"),
                        nullptr};
    char szAnswer[256];
    int ret = QLIBCProcExecPipe(QORV_PUSH_OPENSSL, rgszArgv, szText, strlen(szText), szAnswer, sizeof(szAnswer));
    if (ret == 255 || ret < 0) {
        QLIB_LOGERR("Failed to pipe %s", QORV_PUSH_OPENSSL);
        return -1;
    }
    std::string answer = szAnswer;
    answer = answer.substr(0, answer.find('\n'));
    size_t blank = answer.rfind(' ');
    std::string digest = blank == std::string::npos ? "" : answer.substr(blank + 1);
    if (ret != 0 || digest.empty()) {
        QLIB_LOGERR("GetMd5String Failed.");
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    size_t cb = digest.size() < static_cast<size_t>(cbDigest) ? digest.size() : static_cast<size_t>(cbDigest) - 1;
    memcpy(szDigest, digest.data(), cb);
    szDigest[cb] = '\0';
    return 0;
}
