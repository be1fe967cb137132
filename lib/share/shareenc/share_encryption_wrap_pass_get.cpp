// A share's key file is wrapped with a pass phrase of its own: the
// md5-crypt of the share's name under the system's key-wrapping salt.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_shareenc_int.h"

int ShareEncryptionWrapPassGet(const char *szName, char *szBuf, int cbBuf)
{
    if (!szName || !*szName || !szBuf || cbBuf <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string salt;
    std::string hash;
    if (shareenc::SaltGet(salt, false) != 0 || shareenc::Md5Crypt(szName, salt, hash) != 0) {
        return -1;
    }
    return QLIBCCopyOut(szBuf, static_cast<size_t>(cbBuf), hash);
}
