// The name of a section header line: what stands after the first "[" up to
// the last "]". A name longer than the caller's buffer is refused rather
// than cut, since a cut name could be another share's.
#include <cstring>

#include "qlib_err.h"
#include "qorv_share.h"

int QORVShareParseSectionName(const char *szLine, char *szBuf, int cbBuf)
{
    if (!szLine || !szBuf || cbBuf <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *pStart = strchr(szLine, '[');
    pStart = pStart ? pStart + 1 : szLine;
    const char *pEnd = strrchr(pStart, ']');
    size_t cch = pEnd ? static_cast<size_t>(pEnd - pStart) : strlen(pStart);
    if (cch + 1 > static_cast<size_t>(cbBuf)) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(szBuf, pStart, cch);
    szBuf[cch] = '\0';
    return 0;
}
