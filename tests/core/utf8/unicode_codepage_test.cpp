// Conversion of UTF-8 names into the code pages of the converter table, and
// the language codes of the settings that choose them.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_utf8.h"

namespace
{

// Each byte is written as two uppercase hex digits so an encoding can be compared with the table
// strings; sz holds the two digits and the NUL.
std::string Hex(const std::string &bytes)
{
    std::string out;
    char sz[4];
    // Taking each byte as unsigned char keeps bytes of 0x80 and above from being formatted as
    // negative values.
    for (unsigned char c : bytes) {
        snprintf(sz, sizeof(sz), "%02X", c);
        out += sz;
    }
    return out;
}

// Converts back with the converter the index stands for.
std::string BackToUtf8(int iConverter, const std::string &encoded)
{
    // The library's converter for the index decodes the bytes; each failure returns a
    // parenthesised marker that can never equal a test text.
    UConverter *pConverter = QLIBCUnicodeOpenConvertor(iConverter);
    if (!pConverter) {
        return "(no converter)";
    }
    // Two UTF-16 units per input byte plus four spare is the capacity given to ucnv_toUChars; an
    // overflow would show up as a failure status.
    std::vector<UChar> units(encoded.size() * 2 + 4);
    UErrorCode status = U_ZERO_ERROR;
    int32_t cUnits = ucnv_toUChars(pConverter, units.data(), static_cast<int32_t>(units.size()), encoded.data(),
                                   static_cast<int32_t>(encoded.size()), &status);
    if (U_FAILURE(status)) {
        return "(toUChars failed)";
    }
    // Three UTF-8 bytes per UTF-16 unit is the most any unit needs, since a surrogate pair takes
    // four bytes for two units; one more byte is added for the NUL.
    std::string utf8(static_cast<size_t>(cUnits) * 3 + 1, '\0');
    int32_t cb = 0;
    u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &cb, units.data(), cUnits, &status);
    if (U_FAILURE(status)) {
        return "(toUTF8 failed)";
    }
    // The string is cut to the bytes u_strToUTF8 reported, dropping the spare NULs.
    utf8.resize(static_cast<size_t>(cb));
    return utf8;
}

} // namespace

TEST(UnicodeToCp, EveryConverterRoundTripsItsOwnCharacters)
{
    // Each text uses characters of the code page outside ASCII; the bytes
    // are those of the code page's published table.
    struct Case {
        int index;
        const char *text;
        // Only the code pages that have a hex string get their bytes checked; every row gets the
        // round trip.
        const char *hex; // the encoded form, or null when only the round trip is checked
    } cases[] = {
        {1, "Grüße", nullptr},
        {2, "Ä ö ü £", "8E20942081209C"},          // DOS 437
        {3, "Ωμέγα", "97A3E29A98"},                // DOS 737
        {4, "été Ñ", "82748220A5"},                // DOS 850
        {5, "łódź Ż", nullptr},                    // DOS 852
        {6, "şişe İ", nullptr},                    // DOS 857
        {7, "ðþ Ð", nullptr},                      // DOS 861
        {8, "Жизнь", "86A8A7ADEC"},                // DOS 866
        {9, "あいう漢字", "82A082A282A48ABF8E9A"}, // Shift_JIS
        {10, "中文简体", "D6D0CEC4BCF2CCE5"},      // GBK
        {11, "한국어", "C7D1B1B9BEEE"},            // Windows 949
        {12, "中文繁體", "A4A4A4E5C163C5E9"},      // Big5
        {13, "łódź Ż", "B3F3649F20AF"},            // Windows 1250
        {14, "Жизнь", "C6E8E7EDFC"},               // Windows 1251
        {15, "€ Ñoño", "8020D16FF16F"},            // Windows 1252
        {16, "Ωμέγα", "D9ECDDE3E1"},               // Windows 1253
        {17, "şişe İ", "FE69FE6520DD"},            // Windows 1254
        {18, "عربي", "DAD1C8ED"},                  // Windows 1256
        {19, "é €", "8E20DB"},                     // Mac Roman
        {20, "Ωμέγα", nullptr},                    // Mac Greek
        {21, "Ñoño", nullptr},
        {22, "été", nullptr},
        {23, "şişe İ", "DF69DF6520DC"}, // Mac Turkish
        {24, "Ñoño €", nullptr},        // Mac Roman: the table gives Icelandic no Mac page of its own
        {25, "Жизнь", "86E8E7EDFC"},    // Mac Cyrillic
        {26, "あいう漢字", "82A082A282A48ABF8E9A"},
        {27, "中文简体", "D6D0CEC4BCF2CCE5"}, // EUC-CN
        {28, "한국어", "C7D1B1B9BEEE"},       // EUC-KR
        {29, "中文繁體", "A4A4A4E5C163C5E9"},
        {30, "Ñoño", nullptr},
        {31, "Жизнь", nullptr},
        {32, "€", "DB"},
        {33, "Ωμέγα", nullptr},
        {34, "İ", "DC"},
        {35, "عربي", "D9D1C8EA"}, // Mac Arabic letters, as ISO 8859-6
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("converter " + std::to_string(c.index) + " text " + c.text);
        // The first call passes a null buffer to measure; the size must be positive because no
        // text is empty.
        int cbNeed = QLIBCUnicodeUTF8ToCp(c.index, c.text, nullptr, 0);
        ASSERT_GT(cbNeed, 0);
        // One byte more than the result is allowed for the NUL; passing only cbNeed would fail, as
        // BufferBoundaries checks.
        std::string encoded(static_cast<size_t>(cbNeed) + 1, '\0');
        ASSERT_EQ(QLIBCUnicodeUTF8ToCp(c.index, c.text, encoded.data(), cbNeed + 1), cbNeed);
        // The resize drops the NUL, so the string holds only encoded bytes.
        encoded.resize(static_cast<size_t>(cbNeed));
        // Every text has characters outside ASCII, so output identical to the UTF-8 input means
        // the bytes were copied, not converted.
        EXPECT_NE(encoded, std::string(c.text)) << "the text was not converted";
        if (c.hex) {
            EXPECT_EQ(Hex(encoded), c.hex);
        }
        // Decoding with the same index must give back the original text, so every character used
        // exists in that code page.
        EXPECT_EQ(BackToUtf8(c.index, encoded), c.text);
    }
}

TEST(UnicodeToCp, IndexZeroCopiesTheTextUnchanged)
{
    char buf[16];
    // Index 0 copies bytes, so "café" stays at 5 UTF-8 bytes.
    EXPECT_EQ(QLIBCUnicodeUTF8ToCp(0, "café", buf, sizeof(buf)), 5);
    EXPECT_STREQ(buf, "café");
    // No conversion means no check either: bytes that are not UTF-8 pass.
    EXPECT_EQ(QLIBCUnicodeUTF8ToCp(0, "a\xFF", buf, sizeof(buf)), 2);
    EXPECT_STREQ(buf, "a\xFF");
}

TEST(UnicodeToCp, BufferBoundaries)
{
    struct Case {
        int index;
        const char *text;
        // Index 0 keeps é as two bytes (5), index 15 makes it one (4), and index 9 gives two bytes
        // for each of the two characters (4).
        int cbResult; // bytes in the code page
    } cases[] = {
        {0, "café", 5},
        {15, "café", 4},
        {9, "漢字", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + c.text);
        char buf[16];
        memset(buf, 'x', sizeof(buf));
        // A capacity of the result plus one succeeds; the NUL lands at buf[cbResult] and the byte
        // after it stays 'x'.
        EXPECT_EQ(QLIBCUnicodeUTF8ToCp(c.index, c.text, buf, c.cbResult + 1), c.cbResult);
        EXPECT_EQ(buf[c.cbResult], '\0');
        EXPECT_EQ(buf[c.cbResult + 1], 'x') << "wrote past the buffer";

        memset(buf, 'x', sizeof(buf));
        QLIBCErrSetCode(0);
        // One byte less fails: the buffer gets the empty string, and nothing is written at or past
        // cbResult.
        EXPECT_EQ(QLIBCUnicodeUTF8ToCp(c.index, c.text, buf, c.cbResult), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
        EXPECT_EQ(buf[0], '\0');
        EXPECT_EQ(buf[c.cbResult], 'x');

        // Measuring with a null buffer gives the same count as the conversion that succeeded.
        EXPECT_EQ(QLIBCUnicodeUTF8ToCp(c.index, c.text, nullptr, 0), c.cbResult);
    }
}

TEST(UnicodeToCp, CharactersTheCodePageLacksAreSubstituted)
{
    char buf[16];
    // Index 15 lacks the CJK character, so it becomes the single byte 0x1A. The count is 3 and the
    // letters around it keep their places.
    EXPECT_EQ(QLIBCUnicodeUTF8ToCp(15, "a東b", buf, sizeof(buf)), 3);
    EXPECT_EQ(buf[0], 'a');
    EXPECT_EQ(buf[1], '\x1A');
    EXPECT_EQ(buf[2], 'b');
}

TEST(UnicodeToCp, Refusals)
{
    char buf[8];
    struct Case {
        int index;
        const char *src;
        char *dst;
        int cb;
        int code;
    } cases[] = {
        {15, nullptr, buf, 8, ERR_BAD_PARAMETER}, {15, "a", buf, -1, ERR_BAD_PARAMETER},
        {15, "a", nullptr, 8, ERR_BAD_PARAMETER}, {36, "a", buf, 8, ERR_BAD_PARAMETER},
        {-1, "a", buf, 8, ERR_BAD_PARAMETER},     {15, "\xFF", buf, 8, ERR_EXTERNAL},
    };
    for (const Case &c : cases) {
        QLIBCErrSetCode(0);
        // Indexes 36 and -1 fall outside the table. Invalid UTF-8 under index 15 is an external
        // error, while index 0 copies such bytes unchecked.
        EXPECT_EQ(QLIBCUnicodeUTF8ToCp(c.index, c.src, c.dst, c.cb), -1) << c.index;
        EXPECT_EQ(QLIBCErrGet(), c.code) << c.index;
    }
}

TEST(UnicodeConvertor, IsOpenedOncePerIndex)
{
    // Every index below QLIB_CP_COUNT yields a converter, and a repeat call returns the same
    // pointer, so converters are opened once and kept per index.
    for (int i = 0; i < QLIB_CP_COUNT; ++i) {
        UConverter *pFirst = QLIBCUnicodeOpenConvertor(i);
        ASSERT_NE(pFirst, nullptr) << "converter " << i;
        EXPECT_EQ(QLIBCUnicodeOpenConvertor(i), pFirst) << "converter " << i;
    }
    QLIBCErrSetCode(0);
    // Out of range, the call returns null and sets the bad-parameter code rather than opening
    // anything.
    EXPECT_EQ(QLIBCUnicodeOpenConvertor(36), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(UnicodeCodepage, LanguageCodesMapToConverterIndexes)
{
    struct Case {
        // The kind picks which setting the language code is for; one language maps to a different
        // index for each kind. For example, "enu" gives 15, 2, 32 and 15 for kinds 1 to 4.
        int kind;
        const char *lang;
        int index;
    } cases[] = {
        {1, "ENU", 15}, {1, "enu", 15}, {2, "enu", 2},  {3, "enu", 32}, {4, "enu", 15},  {2, "rus", 8},
        {3, "rus", 31}, {1, "rus", 14}, {1, "jpn", 9},  {3, "jpn", 26}, {2, "plk", 5},   {1, "Trk", 17},
        {2, "trk", 6},  {3, "ara", 35}, {1, "utf8", 0}, {2, "UTF8", 0}, {3, "utf8", 17}, {2, "cht", 12},
    };
    for (const Case &c : cases) {
        QLIBCErrSetCode(0);
        // Matching ignores case ("ENU", "Trk"), and success leaves the code at 0. "utf8" gives 0
        // for kinds 1 and 2 but 17 for kind 3.
        EXPECT_EQ(QLIBCUnicodeCodepageValueParse(c.kind, c.lang), c.index) << c.kind << " " << c.lang;
        EXPECT_EQ(QLIBCErrGet(), 0);
    }
}

TEST(UnicodeCodepage, UnknownLanguageAndBadKind)
{
    QLIBCErrSetCode(0);
    // An unknown language returns -1 but leaves the code at 0, so only the code tells this apart
    // from a bad kind.
    EXPECT_EQ(QLIBCUnicodeCodepageValueParse(1, "xyz"), -1);
    EXPECT_EQ(QLIBCErrGet(), 0) << "an unknown language sets no code";

    // Kind 5 sets the bad-parameter code and logs a line naming the kind; the code was 0 just
    // before, so this call set it.
    EXPECT_EQ(QLIBCUnicodeCodepageValueParse(5, "enu"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_TRUE(fixture::SyslogHas("Bad parameter (5)."));

    QLIBCErrSetCode(0);
    // A null language with the bad kind 7 gets the same error, and the log names the kind 7.
    EXPECT_EQ(QLIBCUnicodeCodepageValueParse(7, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_TRUE(fixture::SyslogHas("Bad parameter (7)."));
}
