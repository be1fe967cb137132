// The default access of the group "users" from the two keys that carry it
// in a share section, "guest ok" and "writeable".
#include <cstring>

#include "qlib_err.h"
#include "qorv_share.h"

int ShareFTypeGetFromConf(const char *szGuestOk, const char *szWriteable)
{
    if (!szGuestOk || !szWriteable) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    bool blGuest = strcmp(szGuestOk, "yes") == 0;
    bool blWrite = strcmp(szWriteable, "yes") == 0;
    bool blNoGuest = strcmp(szGuestOk, "no") == 0;
    bool blNoWrite = strcmp(szWriteable, "no") == 0;
    if (blGuest && blWrite) {
        return QORV_SHARE_FTYPE_RW;
    }
    if (blGuest && blNoWrite) {
        return QORV_SHARE_FTYPE_RO;
    }
    if (blNoGuest && blNoWrite) {
        return QORV_SHARE_FTYPE_NA;
    }
    QLIB_ERR_SET(ERR_EXTERNAL);
    return -1;
}
