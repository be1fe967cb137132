// Counts the characters (code points) of a UTF-8 text, for limits that the
// user interface states in characters rather than bytes.
#include <unicode/ustring.h>

#include "qlib_utf8_int.h"

int QLIBCUnicodeUTF8StrCountChar(const char *szSrc)
{
    if (!szSrc) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    QLIBU16BUF text;
    int32_t cUnits = QlibUtf8ToUtf16(szSrc, text);
    if (cUnits < 0) {
        return -1;
    }
    return u_countChar32(text.p, cUnits);
}
