// The trimming rule of every configuration reader: tab, line feed, carriage
// return and space go at both ends, then one pair of enclosing double
// quotes. Nothing is trimmed again inside the quotes.
#include <cstdint>
#include <cstring>

#include "qlib_str_int.h"

int QLIBCStrTrimSpace(char *szSrc, char *szDst)
{
    if (!szSrc) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    size_t cbSrc = strlen(szSrc);
    // A destination inside the source's text after its first byte would be
    // overwritten before it is read.
    auto uSrc = reinterpret_cast<uintptr_t>(szSrc), uDst = reinterpret_cast<uintptr_t>(szDst);
    if (szDst && uDst > uSrc && uDst <= uSrc + cbSrc) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!szDst) {
        szDst = szSrc;
    }
    size_t iStart = 0, iEnd = cbSrc;
    while (iStart < iEnd && StrIsTrimChar(szSrc[iStart])) {
        ++iStart;
    }
    while (iEnd > iStart && StrIsTrimChar(szSrc[iEnd - 1])) {
        --iEnd;
    }
    if (iEnd - iStart >= 2 && szSrc[iStart] == '"' && szSrc[iEnd - 1] == '"') {
        ++iStart;
        --iEnd;
    }
    size_t cbResult = iEnd - iStart;
    memmove(szDst, szSrc + iStart, cbResult);
    szDst[cbResult] = '\0';
    return static_cast<int>(cbResult);
}
