// Converts a UTF-8 text into a legacy code page chosen by converter index,
// for services whose clients do not speak UTF-8. Characters the code page
// lacks become the code page's substitution character.
#include <string>

#include "qlib_utf8_int.h"

int QLIBCUnicodeUTF8ToCp(int iConverter, const char *szSrc, char *szDst, int cbDst)
{
    if (!szSrc || cbDst < 0 || (!szDst && cbDst > 0)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (iConverter == QLIB_CP_UTF8) {
        return QlibCopyOut(szSrc, static_cast<int64_t>(strlen(szSrc)), szDst, cbDst);
    }
    UConverter *pConverter = QLIBCUnicodeOpenConvertor(iConverter);
    if (!pConverter) {
        return -1;
    }
    QLIBU16BUF text;
    int32_t cUnits = QlibUtf8ToUtf16(szSrc, text);
    if (cUnits < 0) {
        return -1;
    }
    // ucnv_fromUChars resets the converter first, so a cached stateful
    // converter starts each text afresh.
    int64_t cbGuess = static_cast<int64_t>(cUnits) * ucnv_getMaxCharSize(pConverter) + 1;
    if (cbGuess > INT32_MAX) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    std::string result(static_cast<size_t>(cbGuess), '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t cbResult =
        ucnv_fromUChars(pConverter, result.data(), static_cast<int32_t>(result.size()), text.p, cUnits, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // A byte-order mark or a closing shift sequence can outgrow the guess.
        result.assign(static_cast<size_t>(cbResult) + 1, '\0');
        status = U_ZERO_ERROR;
        cbResult =
            ucnv_fromUChars(pConverter, result.data(), static_cast<int32_t>(result.size()), text.p, cUnits, &status);
    }
    if (U_FAILURE(status)) {
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    return QlibCopyOut(result.data(), cbResult, szDst, cbDst);
}
