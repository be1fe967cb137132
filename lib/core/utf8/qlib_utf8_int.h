// What the UTF-8 helpers share: the converter table, the process-wide ICU
// caches and the UTF-16 work buffers the conversions run through.
#pragma once

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_utf8.h"

// The appliance ships its code pages in its own ICU data under its own
// names; the stock ICU data holds the same code pages under standard names.
// Each row maps the appliance's name to the ICU converter it stands for.
struct QLIBCONVERTERROW {
    const char *szName;    // the appliance's converter name
    const char *szIcuName; // the ICU converter of the same code page
};

inline constexpr QLIBCONVERTERROW gQlibConverterTable[QLIB_CP_COUNT] = {
    {"UTF-8", "UTF-8"},
    {"UTF-16", "UTF-16"},
    {"qorv_win_english", "ibm-437_P100-1995"},        // DOS US
    {"qorv_win_greek", "ibm-737_P100-1997"},          // DOS Greek
    {"qorv_win_westeuro", "ibm-850_P100-1995"},       // DOS Latin-1
    {"qorv_win_latin2", "ibm-852_P100-1995"},         // DOS Latin-2
    {"qorv_win_turkish", "ibm-857_P100-1995"},        // DOS Turkish
    {"qorv_win_icelandic", "ibm-861_P100-1995"},      // DOS Icelandic
    {"qorv_win_cyrillic", "ibm-866_P100-1995"},       // DOS Cyrillic
    {"qorv_win_japanese", "ibm-943_P15A-2003"},       // Windows 932, Shift_JIS
    {"qorv_win_chinsimp", "windows-936-2000"},        // Windows 936, GBK
    {"qorv_win_korean", "windows-949-2000"},          // Windows 949, Unified Hangul
    {"qorv_win_chintrad", "windows-950-2000"},        // Windows 950, Big5
    {"qorv_win_easteuro_1250", "ibm-5346_P100-1998"}, // Windows 1250
    {"qorv_win_cyrillic_1251", "ibm-5347_P100-1998"}, // Windows 1251
    {"qorv_win_westeuro_1252", "ibm-5348_P100-1997"}, // Windows 1252
    {"qorv_win_greek_1253", "ibm-5349_P100-1998"},    // Windows 1253
    {"qorv_win_turkish_1254", "ibm-5350_P100-1998"},  // Windows 1254
    {"qorv_win_arabic_1256", "ibm-9448_X100-2005"},   // Windows 1256
    {"qorv_mac_eng_euro", "macos-0_2-10.2"},          // Mac Roman with the euro sign
    {"qorv_mac_greek", "macos-6_2-10.4"},
    {"qorv_mac_eng_euro", "macos-0_2-10.2"},
    {"qorv_mac_eng_euro", "macos-0_2-10.2"},
    {"qorv_mac_turkish", "macos-35-10.2"},
    {"qorv_mac_eng_euro", "macos-0_2-10.2"},
    {"qorv_mac_cyrillic", "macos-7_3-10.2"},
    // Mac Japanese, Chinese and Korean are the Shift_JIS, EUC-CN, EUC-KR
    // and Big5 encodings of the same character sets.
    {"qorv_mac_japanese", "ibm-943_P15A-2003"},
    {"qorv_mac_chinsimp", "ibm-1383_P110-1999"},
    {"qorv_mac_korean", "ibm-970_P110_P110-2006_U2"},
    {"qorv_mac_chintrad", "windows-950-2000"},
    {"qorv_mac_eng_euro", "macos-0_2-10.2"},
    {"qorv_mac_cyrillic", "macos-7_3-10.2"},
    {"qorv_mac_eng_euro", "macos-0_2-10.2"},
    {"qorv_mac_greek", "macos-6_2-10.4"},
    {"qorv_mac_turkish", "macos-35-10.2"},
    // Mac Arabic places its Arabic letters as ISO 8859-6 does.
    {"qorv_mac_arabic", "ibm-1089_P100-1995"},
};

// Process-wide caches, filled on first use and never released.
inline UConverter *gQlibConverterCache[QLIB_CP_COUNT] = {};
inline UCollator *gQlibCollator = nullptr;
// The collation and case-mapping locale: nothing in the system sets it, so
// ICU's root locale is used.
inline const char *gQlibUnicodeLocale = "";
inline bool gQlibUnicodeLocaleChecked = false;

// A UTF-16 work buffer that stays on the stack for names and moves to the
// heap for longer texts.
struct QLIBU16BUF {
    UChar rgLocal[256];
    UChar *p = rgLocal;
    int32_t cap = 256;

    QLIBU16BUF() = default;
    QLIBU16BUF(const QLIBU16BUF &) = delete;
    QLIBU16BUF &operator=(const QLIBU16BUF &) = delete;
    ~QLIBU16BUF()
    {
        if (p != rgLocal) {
            free(p);
        }
    }
    // Makes room for cUnits units (contents not kept); false with 0x0200.
    bool Reserve(int64_t cUnits)
    {
        if (cUnits <= cap) {
            return true;
        }
        if (cUnits > INT32_MAX) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return false;
        }
        auto *pNew = static_cast<UChar *>(malloc(sizeof(UChar) * static_cast<size_t>(cUnits)));
        if (!pNew) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return false;
        }
        if (p != rgLocal) {
            free(p);
        }
        p = pNew;
        cap = static_cast<int32_t>(cUnits);
        return true;
    }
};

// UTF-8 to UTF-16 into buf (NUL-terminated). Returns the units, or -1 with
// 0x0200 or 0x8000 (not UTF-8).
inline int32_t QlibUtf8ToUtf16(const char *sz, QLIBU16BUF &buf)
{
    size_t cb = strlen(sz);
    // A UTF-8 text never has more UTF-16 units than bytes.
    if (cb >= INT32_MAX || !buf.Reserve(static_cast<int64_t>(cb) + 1)) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t cUnits = 0;
    u_strFromUTF8(buf.p, buf.cap, &cUnits, sz, static_cast<int32_t>(cb), &status);
    if (U_FAILURE(status)) {
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    return cUnits;
}

// Upper-cases src (cSrc units) into out with the process locale, growing out
// when needed. Returns the units, or -1 with the error record set.
inline int32_t QlibUtf16Upper(const UChar *src, int32_t cSrc, QLIBU16BUF &out)
{
    const char *szLocale = nullptr;
    if (QLIBCUnicodeGetLocale(0, &szLocale) < 0) {
        return -1;
    }
    for (int pass = 0; pass < 2; ++pass) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t cNeed = u_strToUpper(out.p, out.cap, src, cSrc, szLocale, &status);
        // A result that exactly fills the buffer is not NUL-terminated; make
        // room for the NUL as for a longer one.
        if (U_SUCCESS(status) && cNeed < out.cap) {
            return cNeed;
        }
        if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
            QLIB_ERR_SET(ERR_EXTERNAL);
            return -1;
        }
        if (pass == 0 && !out.Reserve(static_cast<int64_t>(cNeed) + 1)) {
            return -1;
        }
    }
    QLIB_ERR_SET(ERR_EXTERNAL);
    return -1;
}

// UTF-8 text upper-cased into UTF-16 (NUL-terminated). Units, or -1.
inline int32_t QlibUtf8UpperUtf16(const char *sz, QLIBU16BUF &out)
{
    QLIBU16BUF tmp;
    int32_t cUnits = QlibUtf8ToUtf16(sz, tmp);
    if (cUnits < 0) {
        return -1;
    }
    return QlibUtf16Upper(tmp.p, cUnits, out);
}

// Copies a result of cbResult bytes with its NUL into the caller's buffer,
// or empties the buffer and fails with 0x0100 when it does not fit. With a
// cbDst of 0 only the length is asked for.
inline int QlibCopyOut(const char *pResult, int64_t cbResult, char *szDst, int cbDst)
{
    if (cbResult > INT_MAX) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (cbDst > 0) {
        if (cbResult >= cbDst) {
            szDst[0] = '\0';
            QLIB_ERR_SET(ERR_BUFFER_SIZE);
            return -1;
        }
        memmove(szDst, pResult, static_cast<size_t>(cbResult));
        szDst[cbResult] = '\0';
    }
    return static_cast<int>(cbResult);
}
