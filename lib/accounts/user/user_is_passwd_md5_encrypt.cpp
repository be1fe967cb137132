// Whether a password text is already an md5-crypt hash rather than a
// plain password.
#include <cstring>

#include "qlib_err.h"
#include "qorv_user.h"

int QORVUserIsPasswdMD5Encrypt(const char *szPasswd)
{
    if (!szPasswd) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    const char *p = strstr(szPasswd, "$1$");
    return p && strlen(p) > 12 ? 1 : 0;
}
