// The process's converter of a code-page index, opened on first use from
// the converter table and kept for the life of the process.
#include "qlib_utf8_int.h"

UConverter *QLIBCUnicodeOpenConvertor(int iConverter)
{
    if (iConverter < 0 || iConverter >= QLIB_CP_COUNT) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    if (gQlibConverterCache[iConverter]) {
        return gQlibConverterCache[iConverter];
    }
    UErrorCode status = U_ZERO_ERROR;
    UConverter *pConverter = ucnv_open(gQlibConverterTable[iConverter].szIcuName, &status);
    if (!pConverter || U_FAILURE(status)) {
        if (pConverter) {
            ucnv_close(pConverter);
        }
        QLIB_ERR_SET(ERR_OPEN);
        return nullptr;
    }
    gQlibConverterCache[iConverter] = pConverter;
    return pConverter;
}
