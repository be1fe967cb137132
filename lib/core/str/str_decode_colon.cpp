// Undoes the colon escaping of a stored record field: ";," is ':' and ";;"
// is ';'. A ';' followed by anything else ends the text there.
#include <cstdint>
#include <cstring>

#include "qlib_str_int.h"

int QLIBCStrDecodeColon(const char *szSrc, char *szDst, size_t cbDst)
{
    if (!szSrc || !szDst || szDst == szSrc) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    size_t cbSrc = strlen(szSrc);
    if (cbDst < cbSrc) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    size_t cbOut = 0;
    for (const char *p = szSrc; *p; ++p) {
        char c = *p;
        if (c == ';') {
            if (p[1] == ',') {
                c = ':';
            } else if (p[1] == ';') {
                c = ';';
            } else {
                break;
            }
            ++p;
        }
        // Room for this byte and the NUL after it.
        if (cbOut + 2 > cbDst) {
            QLIB_ERR_SET(ERR_BUFFER_SIZE);
            return -1;
        }
        szDst[cbOut++] = c;
    }
    if (cbOut + 1 > cbDst || cbOut > INT32_MAX) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    szDst[cbOut] = '\0';
    return static_cast<int>(cbOut);
}
