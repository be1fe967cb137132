// Replaces the first occurrence of a text, into a second buffer or in place.
// The buffer must hold the whole result: nothing is ever cut to fit.
#include <sys/types.h>

#include <cstring>

#include "qlib_str_int.h"

int QLIBCStrReplace(char *szSrc, const char *szOld, const char *szNew, char *szDst, size_t cbDst)
{
    if (!szSrc || !szOld || !szNew) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    size_t cbSrc = strlen(szSrc), cbOld = strlen(szOld), cbNew = strlen(szNew);
    // Checked before searching, so a too-small buffer fails whether or not
    // the text occurs.
    auto cbResult = static_cast<ssize_t>(cbSrc) - static_cast<ssize_t>(cbOld) + static_cast<ssize_t>(cbNew) + 1;
    if (static_cast<ssize_t>(cbDst) < cbResult) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    char *pOld = strstr(szSrc, szOld);
    if (!pOld) {
        return 0;
    }
    size_t cbBefore = static_cast<size_t>(pOld - szSrc);
    const char *pRest = pOld + cbOld;
    size_t cbRest = cbSrc - cbBefore - cbOld;
    // The pieces are moved without their terminators; the result gets its
    // own at the end.
    if (!szDst || szDst == szSrc) {
        memmove(szSrc + cbBefore + cbNew, pRest, cbRest);
        memmove(szSrc + cbBefore, szNew, cbNew);
        szSrc[cbResult - 1] = '\0';
        return 1;
    }
    memmove(szDst, szSrc, cbBefore);
    memmove(szDst + cbBefore, szNew, cbNew);
    memmove(szDst + cbBefore + cbNew, pRest, cbRest);
    szDst[cbResult - 1] = '\0';
    return 1;
}
