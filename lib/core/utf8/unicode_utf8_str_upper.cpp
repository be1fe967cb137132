// Upper-cases a UTF-8 name with the full Unicode case mapping, as every
// database key built from a user, group or share name is.
#include "qlib_utf8_int.h"

int QLIBCUnicodeUTF8StrUpper(const char *szSrc, char *szDst, int cbDst)
{
    if (!szSrc || cbDst < 0 || (!szDst && cbDst > 0)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (szSrc[0] == '\0') {
        if (cbDst > 0) {
            szDst[0] = '\0';
        }
        return 0;
    }
    QLIBU16BUF upper;
    int32_t cUpper = QlibUtf8UpperUtf16(szSrc, upper);
    if (cUpper < 0) {
        return -1;
    }
    // Every UTF-16 unit takes at most three bytes in UTF-8.
    std::string result(static_cast<size_t>(cUpper) * 3 + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t cbResult = 0;
    u_strToUTF8(result.data(), static_cast<int32_t>(result.size()), &cbResult, upper.p, cUpper, &status);
    if (U_FAILURE(status)) {
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    return QlibCopyOut(result.data(), cbResult, szDst, cbDst);
}
