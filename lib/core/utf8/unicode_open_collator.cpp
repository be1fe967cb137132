// The process's collator for case-insensitive name comparison; opening one
// is costly, so it is opened once and kept for the life of the process.
#include "qlib_utf8_int.h"

UCollator *QLIBCUnicodeOpenCollator()
{
    if (gQlibCollator) {
        return gQlibCollator;
    }
    const char *szLocale = nullptr;
    if (QLIBCUnicodeGetLocale(0, &szLocale) < 0) {
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    UCollator *pCollator = ucol_open(szLocale, &status);
    if (!pCollator || U_FAILURE(status)) {
        if (pCollator) {
            ucol_close(pCollator);
        }
        QLIB_ERR_SET(ERR_OPEN);
        return nullptr;
    }
    gQlibCollator = pCollator;
    return gQlibCollator;
}
