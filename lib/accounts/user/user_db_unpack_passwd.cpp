// Turns a stored passwd line into the standard passwd record, one heap
// block holding the record and its strings.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

namespace
{

// A uid or gid field: base 10, the whole field, within 32 bits (either sign).
bool ParseId(const std::string &field, uint32_t *pValue)
{
    if (field.empty()) {
        return false;
    }
    // errno is cleared first so that an ERANGE left by an earlier call is not taken as this
    // strtoll's overflow.
    errno = 0;
    char *pEnd = nullptr;
    long long value = strtoll(field.c_str(), &pEnd, 10);
    // The whole field must be read, and the value must lie between INT32_MIN and UINT32_MAX; "-1"
    // passes and is stored as 0xFFFFFFFF by the cast below, while "12x" is refused because pEnd
    // stops at 'x'.
    if (errno != 0 || *pEnd != '\0' || value < INT32_MIN || value > static_cast<long long>(UINT32_MAX)) {
        return false;
    }
    *pValue = static_cast<uint32_t>(value);
    return true;
}

} // namespace

int QORVUserDBUnpackPasswd(const char *szLine, struct passwd **ppPasswd, int *pcbPasswd)
{
    if (!szLine || !ppPasswd || !pcbPasswd) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::vector<std::string> fields = UserSplitLine(szLine);
    if (fields.size() != 7) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    if (fields[0].empty()) {
        QLIB_ERR_SET(ERR_BAD_USER_NAME);
        return -1;
    }
    uint32_t uid = 0;
    uint32_t gid = 0;
    if (!ParseId(fields[2], &uid) || !ParseId(fields[3], &gid)) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    // The block holds the record followed by the five text fields, each with its terminator; for
    // example, the name "bob" adds 4 bytes.
    size_t cbNeed = sizeof(struct passwd);
    for (int i : {0, 1, 4, 5, 6}) {
        cbNeed += fields[static_cast<size_t>(i)].size() + 1;
    }
    void *pBlock = *ppPasswd;
    // *ppPasswd takes whatever pBlock holds, even when the grow fails.
    if (UserGrowBlock(&pBlock, pcbPasswd, cbNeed) != 0) {
        *ppPasswd = static_cast<struct passwd *>(pBlock);
        return -1;
    }
    struct passwd *pPw = static_cast<struct passwd *>(pBlock);
    *ppPasswd = pPw;
    // The strings are packed right after the record in the same block, so it has to be filled in
    // the same order its size was counted.
    char *p = reinterpret_cast<char *>(pPw + 1);
    // Copies the text with its terminator to p, returns where it starts and moves p past it.
    auto place = [&p](const std::string &text) {
        memcpy(p, text.c_str(), text.size() + 1);
        char *sz = p;
        p += text.size() + 1;
        return sz;
    };
    pPw->pw_name = place(fields[0]);
    pPw->pw_passwd = place(fields[1]);
    pPw->pw_uid = uid;
    pPw->pw_gid = gid;
    pPw->pw_gecos = place(fields[4]);
    pPw->pw_dir = place(fields[5]);
    pPw->pw_shell = place(fields[6]);
    return 0;
}
