// The LM field of a Samba password line. When the hash cannot be made (no
// code page setting, a password the code page cannot take) the field says
// "no LM hash" as Samba writes it: 32 'X'.
#include "qorv_smbhash.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

int UserDBLMHashHexGet(const char *szPasswd, char *szHex)
{
    return UserHashHex(QORVEncodingSmbLMHash, szPasswd, szHex);
}
