// The volume part of a share path: the text before its second '/'.
#include <syslog.h>

#include <cstring>

#include "qlib_err.h"
#include "qorv_sharemove.h"

int ShareMoveVolPathGet(const char *szPath, char *szBuf, int cbBuf)
{
    if (!szPath || !szBuf || cbBuf <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The search starts after the first character, so the leading '/' is skipped; an empty path
    // has no second '/'.
    const char *second = szPath[0] ? strchr(szPath + 1, '/') : nullptr;
    if (!second) {
        QLIB_LOGERR("Bad parameters: %s", szPath);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // E.g. /volume1/docs gives /volume1 (8 bytes plus the NUL). /volume1 alone has no second '/'
    // and fails above.
    size_t len = static_cast<size_t>(second - szPath);
    if (len >= static_cast<size_t>(cbBuf)) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(szBuf, szPath, len);
    szBuf[len] = '\0';
    return 0;
}
