// The md5-crypt hash of a password as the shadow file keeps it. A new
// password gets eight random salt characters; a changed one keeps the salt
// of the user's old hash.
#include <crypt.h>
#include <sys/random.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_user.h"

const char *SzSDKIWrapMD5Encrypt(const char *szPlain, const char *szSalt)
{
    if (!szPlain || !szSalt) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    std::string setting;
    if (!*szSalt) {
        // Eight characters of 64 from the kernel's random source: 2^48
        // salts, where two from the clock gave 64 in all.
        unsigned char rgRandom[8];
        if (getrandom(rgRandom, sizeof(rgRandom), 0) != static_cast<ssize_t>(sizeof(rgRandom))) {
            QLIB_ERR_SET(ERR_EXTERNAL);
            return nullptr;
        }
        setting = "$1$";
        for (unsigned char b : rgRandom) {
            setting += USERISaltChar(b);
        }
    } else if (QORVUserIsPasswdMD5Encrypt(szSalt)) {
        setting = szSalt; // crypt() takes the salt from the old hash
    } else {
        setting = std::string("$1$") + szSalt;
    }
    // The setting lives in a 32-byte buffer: longer text is cut.
    if (setting.size() > 31) {
        setting.resize(31);
    }
    const char *szHash = crypt(szPlain, setting.c_str());
    if (!szHash || szHash[0] == '*' || strncmp(szHash, "$1$", 3) != 0) {
        QLIB_ERR_SET(ERR_EXTERNAL);
        return nullptr;
    }
    return szHash;
}
