// The pause a reply of the push service asks for: the first value of the
// reply, between its first ':' and the next '}', at most three characters.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_push.h"

void GetSendingInterval(const char *szReply, char *szInterval)
{
    if (!szReply || !szInterval) {
        return;
    }
    std::string reply(szReply, strnlen(szReply, QORV_PUSH_REPLY_SIZE - 1));
    size_t colon = reply.find(':');
    size_t brace = colon == std::string::npos ? colon : reply.find('}', colon + 1);
    if (brace == std::string::npos) {
        syslog(LOG_ERR, "%s(%s:%d): HTTP status parse error: %s\n", "GetSendingInterval", __FILE_NAME__, __LINE__,
               reply.c_str());
        return;
    }
    std::string pause = reply.substr(colon + 1, brace - colon - 1).substr(0, QORV_PUSH_INTERVAL_SIZE - 1);
    memcpy(szInterval, pause.c_str(), pause.size() + 1);
}
