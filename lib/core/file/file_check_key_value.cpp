// Compares the value of a key with an expected text, ignoring ASCII case;
// a key that is absent answers the caller's default.
#include <strings.h>

#include "qlib_err.h"
#include "qlib_file.h"

int QLIBCFileCheckKeyValue(const char *szFile, const char *szKey, const char *szValue, int nDefault)
{
    if (!szFile || !szKey || !szValue) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    char szBuf[512] = {};
    int ret = QLIBCFileGetKeyValue(szFile, szKey, szBuf, sizeof(szBuf), 0);
    if (ret < 0) {
        QLIB_LOG(LOG_DEBUG, "QLIBCFileGetKeyValue(%s) failed [0x%04X %s:%d]", szKey, QLIBCErrGet(),
                 QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return 0;
    }
    if (ret == 0) {
        return nDefault;
    }
    return strcasecmp(szBuf, szValue) == 0 ? 1 : 0;
}
