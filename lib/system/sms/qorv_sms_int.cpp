// Helpers of the SMS family: section reads into heap texts, the time files'
// lock and rewrite, and the URL's encoding and fields.
#include "qorv_sms_int.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_sms.h"

int SmsIReadSection(const char *szSection, PQLIBSZHASH *ppsh, bool blProvider)
{
    // QLIBCFileGetSection returns how many pairs it read, so a negative count is a read failure
    // and is logged with the error code QLIBCErrGet reports at that point.
    int cPairs = QLIBCFileGetSection(QORV_SMS_CONF_FILE, szSection, ppsh);
    if (cPairs < 0) {
        // Only the log text differs between a provider's section and the settings' own section;
        // both fail the same way.
        if (blProvider) {
            QLIB_LOGERR("QLIBCFileGetSection() failed!! szFile=[%s], qorverr=[0x%04X]", QORV_SMS_CONF_FILE,
                        QLIBCErrGet());
        } else {
            QLIB_LOGERR("Fail to get sms configuration. szFile=[%s], qorverr=[0x%04X]", QORV_SMS_CONF_FILE,
                        QLIBCErrGet());
        }
        return -1;
    }
    // A section read with no pairs is reported as ERR_NO_SECTION, so callers treat an empty
    // section and an absent one alike.
    if (cPairs == 0) {
        QLIB_ERR_SET(ERR_NO_SECTION);
        return -1;
    }
    return 0;
}

char *SmsIStrDup(const char *sz)
{
    // A null result means either a null input, with no error set, or a failed allocation, with
    // ERR_OUT_OF_MEMORY set; the caller owns any copy and frees it with free().
    if (!sz) {
        return nullptr;
    }
    char *szCopy = strdup(sz);
    if (!szCopy) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
    }
    return szCopy;
}

int SmsIKeyCopy(PQLIBSZHASH psh, const char *szKey, char **pszOut)
{
    // The value points into the hash, which the callers release on return, so it must be copied to
    // the heap to outlive it.
    const char *szValue = QLIBCSzHashGetValue(psh, szKey);
    if (!szValue) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        QLIB_LOGERR("Fail to get key [%s] from %s", szKey, QORV_SMS_CONF_FILE);
        return -1;
    }
    *pszOut = SmsIStrDup(szValue);
    // A failed copy leaves *pszOut null, while a missing key leaves it untouched.
    return *pszOut ? 0 : -1;
}

bool SmsILockFile(int fd)
{
    // Non-blocking tries with a 10 ms sleep bound the wait to about 1.5 s (150 × 10 ms) instead of
    // blocking on a holder that never lets go.
    for (int iTry = 0; iTry < 150; ++iTry) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        usleep(10 * 1000);
    }
    return false;
}

int SmsIWriteTime(int fd, time_t tTime)
{
    char szTime[32];
    // tTime 12345 gives "12345" and cb 5; the 32-byte buffer holds any long in decimal.
    int cb = snprintf(szTime, sizeof(szTime), "%ld", static_cast<long>(tTime));
    // The file is emptied first so that a shorter new time leaves no digits of a longer old one
    // behind; pwrite at offset 0 writes there whatever the descriptor's position is, for example
    // after a pread.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, szTime, static_cast<size_t>(cb), 0) != cb) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}

std::string SmsIUrlEncode(const std::string &text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // c is unsigned, so bytes above 127 are a valid argument to isalnum.
        if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Every other byte becomes three characters: a space (0x20) gives "%20", and the byte
            // 0xC3 gives "%C3".
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string SmsIUrlEncodeKeeping(const std::string &text, const std::string &sep)
{
    // An empty separator would be found at every position (find returns pos), so the loop below
    // would never advance; everything is encoded instead.
    if (sep.empty()) {
        return SmsIUrlEncode(text);
    }
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t at = text.find(sep, pos);
        // Each piece between separators is encoded on its own and the separator is appended
        // unencoded: with sep "+", "a b+c" gives "a%20b+c".
        out += SmsIUrlEncode(text.substr(pos, at == std::string::npos ? std::string::npos : at - pos));
        if (at == std::string::npos) {
            return out;
        }
        out += sep;
        pos = at + sep.size();
    }
}

bool SmsIReplaceField(std::string *pUrl, const char *szField, const std::string &value)
{
    // Only the first match is replaced, so a field that appears twice keeps its later copies, and
    // the inserted value is never searched again.
    size_t at = pUrl->find(szField);
    if (at == std::string::npos) {
        return false;
    }
    pUrl->replace(at, strlen(szField), value);
    return true;
}

int SmsIInfoGet(const char *szKey, int cbMax, std::string *pValue)
{
    // cbMax bytes must hold the value and its terminator.
    std::vector<char> buf(static_cast<size_t>(cbMax), '\0');
    int ret = QLIBCFileGetKeyValue(QLIB_INFO_FILE, szKey, buf.data(), cbMax, 0);
    // When the value is too long for cbMax, it is read again into a 64 KiB buffer and cut to cbMax
    // - 1 bytes, so the caller still gets its leading part.
    if (ret < 0 && QLIBCErrGet() == ERR_BUFFER_SIZE) {
        // A longer value is taken cut, as the fixed buffers always did.
        std::vector<char> big(65536, '\0');
        ret = QLIBCFileGetKeyValue(QLIB_INFO_FILE, szKey, big.data(), static_cast<int>(big.size()), 0);
        if (ret > 0) {
            big[static_cast<size_t>(cbMax - 1)] = '\0';
            *pValue = big.data();
            return 1;
        }
    }
    // After a failed retry, ret is still negative and the call reports -1; a retry that returns 0
    // falls through to the absent case.
    if (ret < 0) {
        return -1;
    }
    *pValue = ret > 0 ? buf.data() : "";
    return ret > 0 ? 1 : 0;
}
