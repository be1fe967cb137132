// Escapes a text for a colon-separated record: ':' becomes ";," and ';'
// becomes ";;", so the text can hold both without breaking the record.
#include <cstdint>
#include <cstring>

#include "qlib_str_int.h"

int QLIBCStrEncodeColon(const char *szSrc, char *szDst, size_t cbDst)
{
    if (!szSrc || !szDst || szDst == szSrc) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    size_t cbEscaped = 0;
    for (const char *p = szSrc; *p; ++p) {
        cbEscaped += (*p == ':' || *p == ';') ? 2 : 1;
    }
    if (cbEscaped + 1 > cbDst || cbEscaped > INT32_MAX) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    char *pOut = szDst;
    for (const char *p = szSrc; *p; ++p) {
        if (*p == ':') {
            *pOut++ = ';';
            *pOut++ = ',';
        } else if (*p == ';') {
            *pOut++ = ';';
            *pOut++ = ';';
        } else {
            *pOut++ = *p;
        }
    }
    *pOut = '\0';
    return static_cast<int>(cbEscaped);
}
