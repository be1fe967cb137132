// Maps the language code of the settings ("codepage", or
// "codepage_mediaservice" for the media service) to a converter index.
#include "qlib_utf8_int.h"

namespace
{
// Language codes are ASCII; no locale may change how they compare.
bool EqualIgnoringAsciiCase(const char *szA, const char *szB)
{
    // Only ASCII A to Z are lowered, in both strings. The loop ends at the first difference, or
    // when both end together. "ENU" matches "enu", but "en" against "enu" differs at the third
    // byte ('\0' against 'u') and fails.
    for (;; ++szA, ++szB) {
        unsigned char a = static_cast<unsigned char>(*szA), b = static_cast<unsigned char>(*szB);
        if (a >= 'A' && a <= 'Z') {
            a = static_cast<unsigned char>(a - 'A' + 'a');
        }
        if (b >= 'A' && b <= 'Z') {
            b = static_cast<unsigned char>(b - 'A' + 'a');
        }
        if (a != b) {
            return false;
        }
        if (a == '\0') {
            return true;
        }
    }
}

// One row per language code. The kind passed to the parser picks iDos, or iWindows (plus the Mac
// offset for the Mac kind).
struct CodePageRow {
    const char *szLang;
    int iWindows; // kinds 1 and 4; kind 3 is this plus the Mac offset
    int iDos;     // kind 2
};

// Searched in order, and the first row whose code matches wins. Every row but "utf8" names a
// legacy code page.
const CodePageRow rgCodePages[] = {
    {"utf8", QLIB_CP_UTF8, QLIB_CP_UTF8},
    {"enu", QLIB_CP_WIN_WESTEURO_1252, QLIB_CP_WIN_ENGLISH},
    {"fre", QLIB_CP_WIN_WESTEURO_1252, QLIB_CP_WIN_WESTEURO},
    {"ger", QLIB_CP_WIN_WESTEURO_1252, QLIB_CP_WIN_WESTEURO},
    {"ita", QLIB_CP_WIN_WESTEURO_1252, QLIB_CP_WIN_WESTEURO},
    {"spn", QLIB_CP_WIN_WESTEURO_1252, QLIB_CP_WIN_WESTEURO},
    {"cht", QLIB_CP_WIN_CHINTRAD, QLIB_CP_WIN_CHINTRAD},
    {"chs", QLIB_CP_WIN_CHINSIMP, QLIB_CP_WIN_CHINSIMP},
    {"jpn", QLIB_CP_WIN_JAPANESE, QLIB_CP_WIN_JAPANESE},
    {"krn", QLIB_CP_WIN_KOREAN, QLIB_CP_WIN_KOREAN},
    {"ptb", QLIB_CP_WIN_WESTEURO_1252, QLIB_CP_WIN_WESTEURO},
    {"rus", QLIB_CP_WIN_CYRILLIC_1251, QLIB_CP_WIN_CYRILLIC},
    {"dan", QLIB_CP_WIN_WESTEURO_1252, QLIB_CP_WIN_WESTEURO},
    {"nor", QLIB_CP_WIN_WESTEURO_1252, QLIB_CP_WIN_WESTEURO},
    {"sve", QLIB_CP_WIN_WESTEURO_1252, QLIB_CP_WIN_WESTEURO},
    {"nld", QLIB_CP_WIN_WESTEURO_1252, QLIB_CP_WIN_WESTEURO},
    {"plk", QLIB_CP_WIN_EASTEURO_1250, QLIB_CP_WIN_LATIN2},
    {"ptg", QLIB_CP_WIN_WESTEURO_1252, QLIB_CP_WIN_WESTEURO},
    {"hun", QLIB_CP_WIN_EASTEURO_1250, QLIB_CP_WIN_LATIN2},
    {"trk", QLIB_CP_WIN_TURKISH_1254, QLIB_CP_WIN_TURKISH},
    {"csy", QLIB_CP_WIN_EASTEURO_1250, QLIB_CP_WIN_LATIN2},
    {"ara", QLIB_CP_WIN_ARABIC_1256, QLIB_CP_WIN_ARABIC_1256},
};
} // namespace

int QLIBCUnicodeCodepageValueParse(int kind, const char *szLang)
{
    // A null code and an unknown kind both log the kind and set the bad-parameter error.
    if (!szLang) {
        QLIB_LOGERR("Bad parameter (%d).", kind);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const CodePageRow *pRow = nullptr;
    // Case-insensitive linear search. For example, "GER" finds the "ger" row, which gives
    // QLIB_CP_WIN_WESTEURO_1252 for the Windows kind and QLIB_CP_WIN_WESTEURO for the DOS kind.
    for (const CodePageRow &row : rgCodePages) {
        if (EqualIgnoringAsciiCase(row.szLang, szLang)) {
            pRow = &row;
            break;
        }
    }
    // An unknown language code returns -1 without logging and without setting the error record.
    if (!pRow) {
        return -1;
    }
    switch (kind) {
    case QLIB_CP_KIND_WINDOWS:
    case QLIB_CP_KIND_MEDIA:
        return pRow->iWindows;
    case QLIB_CP_KIND_DOS:
        return pRow->iDos;
    case QLIB_CP_KIND_MAC:
        // "rus" gives QLIB_CP_WIN_CYRILLIC_1251 plus QLIB_CP_MAC_OFFSET here, not the DOS row's
        // value.
        return pRow->iWindows + QLIB_CP_MAC_OFFSET;
    default:
        QLIB_LOGERR("Bad parameter (%d).", kind);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
}
