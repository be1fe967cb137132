// Posts form fields to a page of the push service: server 1, and server 2
// when server 1 fails. The transfer tool runs from an argument vector with
// the response headers going into a file of this request's own; the fields
// (the device token and serial number among them) reach it on its standard
// input as lines of its configuration form, each a "data-urlencode" of
// "key=value" (a value is encoded whatever it holds), so no field ever
// shows in the tool's arguments, which every user of the system can read.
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

// A field as a quoted value of the tool's configuration form: within the
// quotes a backslash, a quote and the line ends are written with a
// backslash, which the tool takes back to the byte itself.
std::string ConfigLine(const std::string &field)
{
    std::string line = "data-urlencode = \"";
    for (char c : field) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '"':
            line += "\\\"";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\v':
            line += "\\v";
            break;
        default:
            line += c;
        }
    }
    line += "\"\n";
    return line;
}

// The configuration text that hands every field to the tool.
std::string FieldsConfig(const std::vector<std::string> &fields)
{
    std::string config;
    for (const std::string &field : fields) {
        config += ConfigLine(field);
    }
    return config;
}

// One transfer to a base URL. 0 for a 200 answer.
int Post(const std::string &url, const std::string &config, char *szReply, int cbReply)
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
                                     "-H", "Expect:", "-K", "-", url};
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (std::string &arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    int ret = get_curl_status(argv.data(), szHeader, szReply, cbReply, config.data(), config.size());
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

    std::string config = FieldsConfig(fields);
    if (Post(server1 + szPage, config, szReply, cbReply) == 0) {
        return 0;
    }
    syslog(LOG_ERR, "Send SNS request to %s failed, try %s", server1.c_str(), server2.c_str());
    if (Post(server2 + szPage, config, szReply, cbReply) == 0) {
        return 0;
    }
    syslog(LOG_ERR, "Send SNS request to %s failed", server2.c_str());
    return -1;
}
