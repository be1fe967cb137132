// The share folder's name of a path: the text after its last '/'.
#include <syslog.h>

#include <cstring>

#include "qlib_err.h"
#include "qorv_sharemove.h"

int ShareMoveNameGet(const char *szPath, char *szBuf, int cbBuf)
{
    if (!szPath || !szBuf || cbBuf <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *last = strrchr(szPath, '/');
    if (!last) {
        QLIB_LOGERR("Bad parameters: %s", szPath);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // E.g. /volume1/docs gives "docs". A path ending in '/' gives an empty name and still returns
    // 0.
    size_t len = strlen(last + 1);
    // The name needs len + 1 bytes with its NUL; nothing is written when it doesn't fit.
    if (len >= static_cast<size_t>(cbBuf)) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(szBuf, last + 1, len + 1);
    return 0;
}
