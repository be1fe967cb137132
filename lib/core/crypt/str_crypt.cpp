// Scrambles a text without its NUL; the output must have room for a
// terminator, which the zero-filled output then keeps.
#include <syslog.h>

#include <cstring>

#include "qlib_crypt.h"

int QORVStrCrypt(const char *szIn, char *szOut, int cbOut)
{
    if (!szIn || !szOut) {
        syslog(LOG_ERR, "%s %s(%d): wrong parameters", __FILE_NAME__, __func__, __LINE__);
        return -1;
    }
    size_t cbText = strlen(szIn);
    if (cbOut <= 0 || cbText >= static_cast<size_t>(cbOut)) {
        syslog(LOG_ERR, "%s %s(%d): iLen is not enough!!", __FILE_NAME__, __func__, __LINE__);
        return -1;
    }
    int cbResult = cbOut;
    return QORVBufCrypt(szIn, static_cast<int>(cbText), szOut, &cbResult);
}
