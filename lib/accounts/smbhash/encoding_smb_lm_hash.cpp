// The LM hash of the Samba password file: the password upper-cased and
// put into the configured Windows code page, cut or padded to 14 bytes,
// whose two halves are the DES keys of the constant "KGS!@#$%".
#include <cstring>

#include "qlib_err.h"
#include "qlib_lock.h"
#include "qlib_utf8.h"
#include "qorv_smbhash.h"

int QORVEncodingSmbLMHash(const char *szPasswd, unsigned char *pHash, size_t cbHash)
{
    if (!szPasswd || !pHash) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (cbHash < QORV_SMB_HASH_LEN) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    char szUpper[128] = {};
    if (QLIBCUnicodeUTF8StrUpper(szPasswd, szUpper, sizeof(szUpper)) < 0 || (*szPasswd && !*szUpper)) {
        return -1;
    }
    int iConverter = 0;
    if (QLIBCConfCodePageGet(QLIB_CP_KIND_WINDOWS, &iConverter) != 0) {
        explicit_bzero(szUpper, sizeof(szUpper));
        return -1;
    }
    char szDos[128] = {};
    int cbDos = QLIBCUnicodeUTF8ToCp(iConverter, szUpper, szDos, sizeof(szDos));
    explicit_bzero(szUpper, sizeof(szUpper));
    if (cbDos < 0 || (*szPasswd && !*szDos)) {
        explicit_bzero(szDos, sizeof(szDos));
        return -1;
    }

    unsigned char rgKey[14] = {};
    memcpy(rgKey, szDos, static_cast<size_t>(cbDos) < sizeof(rgKey) ? static_cast<size_t>(cbDos) : sizeof(rgKey));
    explicit_bzero(szDos, sizeof(szDos));
    static const unsigned char rgConstant[8] = {'K', 'G', 'S', '!', '@', '#', '$', '%'};
    DESBlockEncrypt(pHash, rgConstant, rgKey, 1);
    DESBlockEncrypt(pHash + 8, rgConstant, rgKey + 7, 1);
    explicit_bzero(rgKey, sizeof(rgKey));
    return 0;
}
