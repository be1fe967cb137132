// The values of "guest ok" and "writeable" that carry a default access in a
// share section; no access wins over read-write, read-write over read-only.
#include <cstring>

#include "qlib_err.h"
#include "qorv_share.h"

int ShareFTypeSetToConf(int fType, char *szGuestOk, char *szWriteable, int cbGuestOk, int cbWriteable)
{
    if (!szGuestOk || !szWriteable || fType <= 0 || cbGuestOk < 4 || cbWriteable < 4) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szGuest = nullptr;
    const char *szWrite = nullptr;
    if (fType & QORV_SHARE_FTYPE_NA) {
        szGuest = "no";
        szWrite = "no";
    } else if (fType & QORV_SHARE_FTYPE_RW) {
        szGuest = "yes";
        szWrite = "yes";
    } else if (fType & QORV_SHARE_FTYPE_RO) {
        szGuest = "yes";
        szWrite = "no";
    } else {
        QLIB_ERR_SET(ERR_BAD_FTYPE);
        return -1;
    }
    memcpy(szGuestOk, szGuest, strlen(szGuest) + 1);
    memcpy(szWriteable, szWrite, strlen(szWrite) + 1);
    return 0;
}
