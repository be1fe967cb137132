// Upper-cases a UTF-16 text into a caller's heap buffer that grows when the
// result needs more room than the caller guessed.
#include "qlib_utf8_int.h"

int QLIBCUnicodeUTF16StrUpper(const UChar *src16, UChar **ppDst16, int cap)
{
    if (!src16 || !ppDst16 || !*ppDst16 || cap <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szLocale = nullptr;
    if (QLIBCUnicodeGetLocale(0, &szLocale) < 0) {
        return -1;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t cNeed = u_strToUpper(*ppDst16, cap, src16, -1, szLocale, &status);
    // A result that exactly fills the buffer comes back without its NUL;
    // it is grown as for a longer result, so the caller always gets a text.
    if (U_SUCCESS(status) && cNeed < cap) {
        return cNeed;
    }
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    auto *pGrown = static_cast<UChar *>(realloc(*ppDst16, sizeof(UChar) * (static_cast<size_t>(cNeed) + 1)));
    if (!pGrown) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    *ppDst16 = pGrown;
    status = U_ZERO_ERROR;
    cNeed = u_strToUpper(*ppDst16, cNeed + 1, src16, -1, szLocale, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    return cNeed;
}
