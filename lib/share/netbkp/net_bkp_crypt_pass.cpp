// The DES crypt of an account password, the first half of a stored secret.
#include <crypt.h>
#include <syslog.h>

#include <cstring>
#include <memory>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_netbkp.h"

int QORVNetBkpCryptPass(const char *szPassword, char *szOut, int cbOut)
{
    if (!szPassword || !szOut || cbOut < 0) {
        return -1;
    }
    memset(szOut, 0, static_cast<size_t>(cbOut));
    char szSalt[16] = {};
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, QORV_NETBKP_SALT_KEY, szSalt, sizeof(szSalt), 0) <= 0 || !szSalt[0]) {
        strncpy(szSalt, QORV_NETBKP_SALT_DEFAULT, sizeof(szSalt) - 1);
    }
    // crypt_r, not crypt(): the result must not be overwritten by another
    // caller of the static one.
    auto pData = std::make_unique<crypt_data>();
    const char *szHash = crypt_r(szPassword, szSalt, pData.get());
    // A salt crypt() cannot use gives null or a text beginning with "*".
    if (!szHash || szHash[0] == '*') {
        QLIB_LOGERR("crypt() failed!!");
        return -1;
    }
    if (cbOut > 0) {
        strncpy(szOut, szHash, static_cast<size_t>(cbOut) - 1);
    }
    return 0;
}
