// Lower-cases ASCII letters only, whatever the process locale, for keys and
// names that the system compares in plain ASCII.
#include <cstring>

#include "qlib_str_int.h"

char *QLIBCStrCaseLower(char *szSrc, int /*reserved*/, char *szDst, size_t cbDst)
{
    if (!szSrc) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    size_t cbSrc = strlen(szSrc);
    if (szDst && cbDst < cbSrc + 1) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return nullptr;
    }
    char *szOut = szDst ? szDst : szSrc;
    for (size_t i = 0; i < cbSrc; ++i) {
        char c = szSrc[i];
        szOut[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    szOut[cbSrc] = '\0';
    return szOut;
}
