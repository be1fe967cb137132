// The collation and case-mapping locale of the process, checked once
// against the locales the system's collation data supports.
#include <cstring>

#include "qlib_utf8_int.h"

namespace
{
const char *const rgszSupportedLocales[] = {
    "", "de_DE", "en_US", "es_ES", "fr_FR", "it_IT", "ja_JP", "ko_KR", "pt_BR", "zh__PINYIN", "zh_TW_STROKE",
};
} // namespace

int QLIBCUnicodeGetLocale(int bCheckAgain, const char **ppszLocale)
{
    if (!ppszLocale) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    *ppszLocale = gQlibUnicodeLocale;
    if (gQlibUnicodeLocaleChecked && bCheckAgain == 0) {
        return 1;
    }
    for (const char *szSupported : rgszSupportedLocales) {
        if (strcmp(gQlibUnicodeLocale, szSupported) == 0) {
            gQlibUnicodeLocaleChecked = true;
            return 1;
        }
    }
    QLIB_ERR_SET(ERR_NOT_FOUND);
    return -1;
}
