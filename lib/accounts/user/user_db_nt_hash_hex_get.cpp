// The NT field of a Samba password line: 32 upper-case hex digits, or 32
// 'X' (Samba's "no hash") when the hash cannot be made.
#include "qorv_smbhash.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

int UserDBNTHashHexGet(const char *szPasswd, char *szHex)
{
    return UserHashHex(QORVEncodingSmbMD4Hash, szPasswd, szHex);
}
