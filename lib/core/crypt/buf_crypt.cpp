// Scrambles or unscrambles bytes with the string instance (the walk is its
// own inverse). Sets no error record: callers report the failure.
#include <syslog.h>

#include <cstring>

#include "qlib_crypt.h"
#include "qlib_crypt_int.h"

int QORVBufCrypt(const void *pIn, int cbIn, void *pOut, int *pcbOut)
{
    if (!pIn || !pOut || !pcbOut || cbIn < 0) {
        syslog(LOG_ERR, "%s %s(%d): wrong parameters", __FILE_NAME__, __func__, __LINE__);
        return -1;
    }
    if (*pcbOut < cbIn) {
        syslog(LOG_ERR, "%s %s(%d): iLen is not enough!!", __FILE_NAME__, __func__, __LINE__);
        return -1;
    }
    memset(pOut, 0, static_cast<size_t>(*pcbOut));
    if (QORVBufCryptTableInit() != 0) {
        return -1;
    }
    CRYPTRotorRun(&gCryptStringRotor, static_cast<const unsigned char *>(pIn), static_cast<size_t>(cbIn),
                  static_cast<unsigned char *>(pOut));
    *pcbOut = cbIn;
    return 0;
}
