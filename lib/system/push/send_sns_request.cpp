// Posts form fields to a page of the push service: server 1, and server 2
// when server 1 fails. The transfer tool runs from an argument vector, each
// field as "--data-urlencode key=value" (a value is encoded whatever it
// holds), the response headers into a file of this request's own.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_lock.h"
#include "qorv_push.h"
#include "qorv_push_int.h"

namespace
{

// One transfer to a base URL. 0 for a 200 answer.
int Post(const std::string &url, const std::vector<std::string> &fields, char *szReply, int cbReply)
{
    char szHeader[] = QORV_PUSH_HEADER_TEMPLATE;
    int fd = mkstemp(szHeader);
    if (fd < 0) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    close(fd);
    std::vector<std::string> args = {QORV_PUSH_CURL, "-s", "-D", szHeader,
                                     // An interim "100 Continue" would be the
                                     // header file's first status line.
                                     "-H", "Expect:"};
    for (const std::string &field : fields) {
        args.push_back("--data-urlencode");
        args.push_back(field);
    }
    args.push_back(url);
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (std::string &arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    int ret = get_curl_status(argv.data(), szHeader, szReply, cbReply);
    unlink(szHeader);
    return ret;
}

} // namespace

int QORVSendSnsRequest(const char *szPage, PQLIBSZHASH pshParams, char *szReply, int cbReply)
{
    if (!szPage || !pshParams || !szReply || cbReply < 1) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string server1, server2;
    if (PushIKeyGet(QLIB_DEFAULTS_INFO_FILE, QORV_PUSH_KEY_SERVER_1, 4096, &server1) <= 0) {
        syslog(LOG_ERR, "Cant get pushservice_server_1 in %s", QLIB_DEFAULTS_INFO_FILE);
        return -1;
    }
    if (PushIKeyGet(QLIB_DEFAULTS_INFO_FILE, QORV_PUSH_KEY_SERVER_2, 4096, &server2) <= 0) {
        syslog(LOG_ERR, "Cant get pushservice_server_2 in %s", QLIB_DEFAULTS_INFO_FILE);
        return -1;
    }

    SzListOwner keys(QLIBCSzListAlloc(512));
    if (!keys.p || QLIBCSzHashEnumKey(pshParams, &keys.p) < 0) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (keys.p->nItem == 0) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    std::vector<std::string> fields;
    for (int i = 0; i < static_cast<int>(keys.p->nItem); ++i) {
        const char *szKey = QLIBCSzListGet(keys.p, i);
        const char *szValue = QLIBCSzHashGetValue(pshParams, szKey);
        if (!szValue) {
            QLIB_ERR_SET(ERR_NOT_FOUND);
            return -1;
        }
        fields.push_back(std::string(szKey) + "=" + szValue);
    }

    if (Post(server1 + szPage, fields, szReply, cbReply) == 0) {
        return 0;
    }
    syslog(LOG_ERR, "Send SNS request to %s failed, try %s", server1.c_str(), server2.c_str());
    if (Post(server2 + szPage, fields, szReply, cbReply) == 0) {
        return 0;
    }
    syslog(LOG_ERR, "Send SNS request to %s failed", server2.c_str());
    return -1;
}
