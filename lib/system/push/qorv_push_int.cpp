// Helpers of the push family: settings reads, the event content's JSON
// pieces and the account registration shared by MSN and Skype.
#include "qorv_push_int.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_lock.h"
#include "qorv_push.h"

// The value is read into a 64 KiB buffer, then cut to cbMax-1 bytes; for example, cbMax 8 keeps at
// most 7 characters. Returns -1 on a read error, 0 with a cleared value when the library reports
// 0, else 1. A cbMax of zero or below, or above the buffer size, cuts nothing.
int PushIKeyGet(const char *szFile, const char *szKey, int cbMax, std::string *pValue)
{
    std::vector<char> buf(65536, '\0');
    int ret = QLIBCFileGetKeyValue(szFile, szKey, buf.data(), static_cast<int>(buf.size()), 0);
    if (ret < 0) {
        return -1;
    }
    if (ret == 0) {
        pValue->clear();
        return 0;
    }
    if (cbMax > 0 && static_cast<size_t>(cbMax) <= buf.size()) {
        buf[static_cast<size_t>(cbMax - 1)] = '\0';
    }
    *pValue = buf.data();
    return 1;
}

// Only the exact text "yes" counts. A missing key, a read error or "YES" all read as no.
bool PushIInfoIsYes(const char *szKey)
{
    std::string value;
    return PushIKeyGet(QLIB_INFO_FILE, szKey, 256, &value) > 0 && value == "yes";
}

int PushIStateSet(const char *szKey, const char *szValue)
{
    if (QLIBCINFOSetKeyValue(szKey, szValue) != 0) {
        QLIB_LOGERR("QLIBCFileSetKeyValue failed.");
        return -1;
    }
    return 0;
}

std::string PushIJsonEscape(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char sz[8];
                (void)snprintf(sz, sizeof(sz), "\\u%04x", c);
                out += sz;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

// Drops the first character and everything from the last '%'; for example, "%NAME%" becomes
// "NAME". A key with no later '%', such as "%X", keeps all but its first character, and an empty
// key stays empty.
std::string PushIMacroMember(const std::string &key)
{
    std::string name = key.empty() ? key : key.substr(1);
    size_t last = name.rfind('%');
    return last == std::string::npos ? name : name.substr(0, last);
}

// pJson must already hold at least the opening brace, because back() decides whether a comma goes
// before each member. A key whose value cannot be found fails the whole append.
int PushIAppendMembers(PQLIBSZHASH psh, bool blMacros, std::string *pJson)
{
    SzListOwner keys(QLIBCSzListAlloc(512));
    if (!keys.p || QLIBCSzHashEnumKey(psh, &keys.p) < 0) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    for (int i = 0; i < static_cast<int>(keys.p->nItem); ++i) {
        const char *szKey = QLIBCSzListGet(keys.p, i);
        const char *szValue = QLIBCSzHashGetValue(psh, szKey);
        if (!szValue) {
            QLIB_ERR_SET(ERR_NOT_FOUND);
            return -1;
        }
        std::string name = blMacros ? PushIMacroMember(szKey) : szKey;
        if (pJson->back() != '{') {
            *pJson += ',';
        }
        pJson->append("\"").append(PushIJsonEscape(name)).append("\":\"").append(PushIJsonEscape(szValue)).append("\"");
    }
    return 0;
}

// The flag is set to "no" before the request and to "yes" only after success, so an interrupted
// attempt leaves the account unregistered. A null account sends cancel_<kind>_account, with
// neither bot_name nor account set.
int PushIUpdateAccount(const char *szKind, const char *szAccount, const char *szCategory, char *szReply, int cbReply)
{
    const bool blMsn = strcmp(szKind, "msn") == 0;
    const char *szUpdatedKey = blMsn ? QORV_PUSH_KEY_MSN_UPDATED : QORV_PUSH_KEY_SKYPE_UPDATED;
    if (!szCategory) {
        if (blMsn) {
            QLIB_LOGERR("QORVPushserviceUpdateMsnAccount failed: wrong parameter");
        } else {
            QLIB_LOGERR("QORVPushserviceUpdateSkypeAccount failed: wrong parameter");
        }
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    SzHashOwner params(QLIBCSzHashAlloc(512));
    if (!params.p) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (PushIStateSet(szUpdatedKey, "no") != 0) {
        return -1;
    }
    std::string action = std::string(szAccount ? "update_" : "cancel_") + szKind + "_account";
    if (QLIBCSzHashSetValue(&params.p, "action", action.c_str()) < 0) {
        QLIB_LOGERR("Cant set action");
        return -1;
    }
    if (szAccount && QLIBCSzHashSetValue(&params.p, "bot_name", "true") < 0) {
        QLIB_LOGERR("Cant set bot_name");
        return -1;
    }
    if (QLIBCSzHashSetValue(&params.p, "event_category", szCategory) < 0) {
        QLIB_LOGERR("Cant set event_category");
        return -1;
    }
    if (szAccount && QLIBCSzHashSetValue(&params.p, "account", szAccount) < 0) {
        QLIB_LOGERR("Cant set account");
        return -1;
    }
    char szSerial[QORV_PUSH_SERIAL_SIZE], szToken[QORV_PUSH_TOKEN_SIZE];
    if (QORVKxtokenGetToken(szSerial, sizeof(szSerial), szToken, sizeof(szToken)) != 0 ||
        QLIBCSzHashSetValue(&params.p, "kx_token", szToken) < 0) {
        QLIB_LOGERR("Failed to get kx token.");
        return -1;
    }
    if (QORVSendSnsRequest("im.php", params.p, szReply, cbReply) != 0) {
        QLIB_LOGERR("QORVSendSnsRequest failed.");
        return -1;
    }
    // Success is recognised by this exact substring anywhere in the reply, so the same text with
    // other spacing counts as failure.
    if (!strstr(szReply, "\"success\":true")) {
        if (blMsn) {
            QLIB_LOGERR("Failed to update msn account to SNS server, response: %s", szReply);
        } else {
            QLIB_LOGERR("Failed to update skype account to SNS server, response: %s", szReply);
        }
        return -1;
    }
    return PushIStateSet(szUpdatedKey, "yes");
}

// Only leading '\n' characters are skipped, and an empty or all-newline body returns -1. The first
// line is copied with its '\n' and cut to cbReply-1 bytes; for example, "\n\nok\nmore" with
// cbReply 8 gives "ok\n".
int PushIReplyLine(const char *szBody, char *szReply, int cbReply)
{
    szReply[0] = '\0';
    const char *p = szBody;
    while (*p == '\n') {
        ++p;
    }
    if (*p == '\0') {
        return -1;
    }
    const char *pEnd = strchr(p, '\n');
    size_t cbLine = pEnd ? static_cast<size_t>(pEnd - p) + 1 : strlen(p);
    if (cbLine > static_cast<size_t>(cbReply) - 1) {
        cbLine = static_cast<size_t>(cbReply) - 1;
    }
    memcpy(szReply, p, cbLine);
    szReply[cbLine] = '\0';
    return 0;
}

// The second blank-separated word decides. "HTTP/1.1 200 OK" gives 0, "HTTP/1.1 404 Not Found"
// gives -1, and a line of fewer than two words gives -2. The compare is exact, so "2000" gives -1.
int PushIStatusJudge(const char *szStatusLine)
{
    std::string line = szStatusLine;
    const char *szSeps = " \t\r\n";
    size_t first = line.find_first_not_of(szSeps);
    size_t firstEnd = first == std::string::npos ? first : line.find_first_of(szSeps, first);
    size_t second = firstEnd == std::string::npos ? firstEnd : line.find_first_not_of(szSeps, firstEnd);
    if (second == std::string::npos) {
        return -2;
    }
    size_t secondEnd = line.find_first_of(szSeps, second);
    return line.substr(second, secondEnd == std::string::npos ? std::string::npos : secondEnd - second) == "200" ? 0
                                                                                                                 : -1;
}
