// The device token of a serial number, as the push service computes it:
// MD5 iterations over the serial, their number taken from the first digit
// of the serial's own digest.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_push.h"

namespace
{

bool Md5(const std::string &text, std::string *pDigest)
{
    char szDigest[QORV_PUSH_TOKEN_SIZE];
    if (GetMd5String(text.c_str(), szDigest, sizeof(szDigest)) != 0) {
        QLIB_LOGERR("Failed to get md5 string from \"%s\".", text.c_str());
        return false;
    }
    *pDigest = szDigest;
    return true;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 0;
}

} // namespace

int QORVKxtokenGenerateToken(const char *szSerial, char *szToken, int cbToken)
{
    if (!szSerial) {
        QLIB_LOGERR("Parameter error");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!szToken || cbToken < QORV_PUSH_TOKEN_SIZE) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    std::string d;
    if (!Md5(szSerial, &d)) {
        return -1;
    }
    int cIterations = 1 + HexValue(d.empty() ? '0' : d[0]);
    std::string s = std::string(szSerial).substr(0, 32);
    for (int i = 0; i < cIterations; ++i) {
        std::string t;
        if (!Md5(s, &t) || !Md5((s + t).substr(0, 64), &s)) {
            return -1;
        }
    }
    if (s.size() != 32) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    memcpy(szToken, s.c_str(), s.size() + 1);
    return 0;
}
