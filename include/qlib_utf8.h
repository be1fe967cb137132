// UTF-8 helpers over ICU: upper-casing and case-insensitive comparison of
// user, group and share names, counting characters, and converting names
// into the legacy code pages that some services speak.
//
// ICU converters and the collator are opened once per process and kept.
#pragma once

#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/utypes.h>

// Converter indexes of QLIBCUnicodeUTF8ToCp and QLIBCUnicodeOpenConvertor.
enum : int {
    QLIB_CP_UTF8 = 0, // no conversion
    QLIB_CP_UTF16 = 1,
    QLIB_CP_WIN_ENGLISH = 2,
    QLIB_CP_WIN_GREEK = 3,
    QLIB_CP_WIN_WESTEURO = 4,
    QLIB_CP_WIN_LATIN2 = 5,
    QLIB_CP_WIN_TURKISH = 6,
    QLIB_CP_WIN_ICELANDIC = 7,
    QLIB_CP_WIN_CYRILLIC = 8,
    QLIB_CP_WIN_JAPANESE = 9,
    QLIB_CP_WIN_CHINSIMP = 10,
    QLIB_CP_WIN_KOREAN = 11,
    QLIB_CP_WIN_CHINTRAD = 12,
    QLIB_CP_WIN_EASTEURO_1250 = 13,
    QLIB_CP_WIN_CYRILLIC_1251 = 14,
    QLIB_CP_WIN_WESTEURO_1252 = 15,
    QLIB_CP_WIN_GREEK_1253 = 16,
    QLIB_CP_WIN_TURKISH_1254 = 17,
    QLIB_CP_WIN_ARABIC_1256 = 18,
    QLIB_CP_MAC_OFFSET = 17, // index i + 17 is the Mac counterpart of i (2 to 18)
    QLIB_CP_COUNT = 36,
};

// Kinds of QLIBCUnicodeCodepageValueParse.
enum : int {
    QLIB_CP_KIND_WINDOWS = 1, // the Windows code page of a language
    QLIB_CP_KIND_DOS = 2,     // the DOS code page of a language
    QLIB_CP_KIND_MAC = 3,     // the Mac code page of a language
    QLIB_CP_KIND_MEDIA = 4,   // the media service's code page
};

// Upper-cases szSrc (full case mapping, root locale) into szDst of cbDst
// bytes, or only measures when cbDst is 0; szDst may be szSrc. Returns the
// result's length in bytes, or -1 (0x0100 with szDst emptied when the
// result and its NUL do not fit).
int QLIBCUnicodeUTF8StrUpper(const char *szSrc, char *szDst, int cbDst);

// -1, 0 or 1 as szA sorts before, equal to or after szB once both are
// upper-cased (root collator); -2 on error (0x8000 for a text that is not
// UTF-8).
int QLIBCUnicodeUTF8StrCaseCmp(const char *szA, const char *szB);

// Number of code points of a UTF-8 text, or -1.
int QLIBCUnicodeUTF8StrCountChar(const char *szSrc);

// Converts szSrc into the encoding of converter iConverter (0: copied as
// is) into szDst of cbDst bytes, or only measures when cbDst is 0. Returns
// the result's length in bytes, or -1 (0x0100 with szDst emptied when the
// result and its NUL do not fit).
int QLIBCUnicodeUTF8ToCp(int iConverter, const char *szSrc, char *szDst, int cbDst);

// Upper-cases a NUL-terminated UTF-16 text into the heap buffer *ppDst16 of
// cap units, growing it with realloc() when the result and its NUL do not
// fit (the caller's pointer is updated). Returns the result's length in
// units, or -1.
int QLIBCUnicodeUTF16StrUpper(const UChar *src16, UChar **ppDst16, int cap);

// The converter index of a language code of the settings ("enu", "ger",
// ...; ASCII case ignored) for a kind, or -1 (no code for an unknown
// language, 0x0D00 for a bad kind or a null code).
int QLIBCUnicodeCodepageValueParse(int kind, const char *szLang);

// The process's cached converter of an index or its collator, opened on
// first use; null on failure (0x0D00 bad index, 0x0900 open failed).
UConverter *QLIBCUnicodeOpenConvertor(int iConverter);
UCollator *QLIBCUnicodeOpenCollator();

// Sets *ppszLocale to the process's collation locale and checks it against
// the supported names once (again when bCheckAgain is not 0). 1, or -1
// (0x2000 for an unsupported locale, 0x0D00 for a null pointer).
int QLIBCUnicodeGetLocale(int bCheckAgain, const char **ppszLocale);
