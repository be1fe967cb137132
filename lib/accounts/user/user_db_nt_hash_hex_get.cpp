// The NT field of a Samba password line: 32 upper-case hex digits, or 32
// 'X' (Samba's "no hash") when the hash cannot be made.
#include <cstdio>
#include <cstring>

#include "qorv_smbhash.h"
#include "qorv_user.h"

int UserDBNTHashHexGet(const char *szPasswd, char *szHex)
{
    if (!szHex) {
        return -1;
    }
    unsigned char rgHash[64] = {};
    if (QORVEncodingSmbMD4Hash(szPasswd, rgHash, sizeof(rgHash)) != 0) {
        memset(szHex, 'X', 32);
        szHex[32] = '\0';
        return -1;
    }
    for (int i = 0; i < QORV_SMB_HASH_LEN; ++i) {
        snprintf(szHex + 2 * i, 3, "%02X", rgHash[i]);
    }
    explicit_bzero(rgHash, sizeof(rgHash));
    return 0;
}
