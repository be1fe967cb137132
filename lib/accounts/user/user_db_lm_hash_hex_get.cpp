// The LM field of a Samba password line. When the hash cannot be made (no
// code page setting, a password the code page cannot take) the field says
// "no LM hash" as Samba writes it: 32 'X'.
#include <cstdio>
#include <cstring>

#include "qorv_smbhash.h"
#include "qorv_user.h"

int UserDBLMHashHexGet(const char *szPasswd, char *szHex)
{
    if (!szHex) {
        return -1;
    }
    unsigned char rgHash[64] = {};
    if (QORVEncodingSmbLMHash(szPasswd, rgHash, sizeof(rgHash)) != 0) {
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
