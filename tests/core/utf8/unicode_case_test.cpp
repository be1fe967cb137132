// Upper-casing, case-insensitive comparison and counting of UTF-8 names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "qlib_err.h"
#include "qlib_utf8.h"

namespace
{

std::string Upper(const char *sz)
{
    char buf[256];
    // The result goes into a fixed 256-byte buffer; a negative return becomes the marker
    // "(failed)", so a failure shows as a mismatch against the expected text.
    int cb = QLIBCUnicodeUTF8StrUpper(sz, buf, sizeof(buf));
    if (cb < 0) {
        return "(failed)";
    }
    // The returned count must equal the bytes before the NUL, so the function reports bytes
    // written, not characters.
    EXPECT_EQ(static_cast<size_t>(cb), strlen(buf)) << sz;
    return buf;
}

} // namespace

// Each pair is a source and its expected upper case; one character may become several, so the
// output can be longer than the input.
TEST(UnicodeUpper, UsesTheFullCaseMappingOfTheRootLocale)
{
    struct Case {
        const char *src;
        const char *upper;
    } cases[] = {
        {"café", "CAFÉ"},
        {"straße", "STRASSE"},    // German sharp s grows into two letters
        {"ὀδυσσεύς", "ὈΔΥΣΣΕΎΣ"}, // Greek, final sigma
        {"ς", "Σ"},
        {"istanbul ıi", "ISTANBUL II"},               // root locale: dotless and dotted i both give I
        {"İ", "İ"},                                   // capital dotted I stays
        {"e\xCC\x81t\xC3\xA9", "E\xCC\x81T\xC3\x89"}, // combining acute stays a combining mark
        {"東京 ソニー", "東京 ソニー"},               // CJK has no case
        {"ΐ", "\xCE\x99\xCC\x88\xCC\x81"},            // one unit grows into three
        {"ǰ", "J\xCC\x8C"},
        {"already UPPER 123", "ALREADY UPPER 123"},
        {"", ""},
    };
    for (const Case &c : cases) {
        // Brackets around the source make an empty source visible in a failure message.
        EXPECT_EQ(Upper(c.src), c.upper) << "upper-casing [" << c.src << "]";
    }
}

TEST(UnicodeUpper, ReturnsTheLengthInBytes)
{
    char buf[16];
    // "café" is 5 bytes because é takes two, and "CAFÉ" is 5 as well; the return counts bytes, not
    // the 4 characters.
    EXPECT_EQ(QLIBCUnicodeUTF8StrUpper("café", buf, sizeof(buf)), 5);
    // "straße" is 7 bytes and "STRASSE" is also 7, because the two-byte ß becomes two one-byte S.
    EXPECT_EQ(QLIBCUnicodeUTF8StrUpper("straße", buf, sizeof(buf)), 7);
}

TEST(UnicodeUpper, BufferOfExactlyTheResultAndItsNulIsEnough)
{
    // "CAFÉ" is 5 bytes: 6 fit, 5 do not.
    char buf[8];
    // The 'x' fill lets the checks below see exactly which bytes the call touched.
    memset(buf, 'x', sizeof(buf));
    // A capacity of 6 holds the 5 result bytes plus the NUL.
    EXPECT_EQ(QLIBCUnicodeUTF8StrUpper("café", buf, 6), 5);
    EXPECT_STREQ(buf, "CAFÉ");
    // buf[5] holds the NUL; buf[6] is still 'x', so nothing was written past the stated capacity
    // even though buf has 8 bytes.
    EXPECT_EQ(buf[6], 'x') << "wrote past the 6-byte buffer";

    memset(buf, 'x', sizeof(buf));
    // Clearing the code first means the code read below can only have been set by this call.
    QLIBCErrSetCode(0);
    // With a capacity of 5 the NUL has no room, so the call returns -1 rather than a truncated or
    // unterminated result.
    EXPECT_EQ(QLIBCUnicodeUTF8StrUpper("café", buf, 5), -1) << "a result that does not fit must fail";
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    // A caller that ignores the -1 still reads a terminated empty text, and buf[5] shows the write
    // stayed inside the capacity.
    EXPECT_EQ(buf[0], '\0') << "the too-small buffer must hold the empty text";
    EXPECT_EQ(buf[5], 'x');
}

TEST(UnicodeUpper, MeasuresWithoutABuffer)
{
    // A null buffer with capacity 0 only measures: 7 for "straße", so a caller can size a buffer
    // of 8 before the real call.
    EXPECT_EQ(QLIBCUnicodeUTF8StrUpper("straße", nullptr, 0), 7);
    EXPECT_EQ(QLIBCUnicodeUTF8StrUpper("", nullptr, 0), 0);
}

TEST(UnicodeUpper, WorksInPlace)
{
    char buf[32] = "größe";
    // Source and destination are the same buffer, and ß grows into two bytes while the total stays
    // 7; the output must still be correct.
    EXPECT_EQ(QLIBCUnicodeUTF8StrUpper(buf, buf, sizeof(buf)), 7);
    EXPECT_STREQ(buf, "GRÖSSE");
}

TEST(UnicodeUpper, LongTextsLeaveTheStack)
{
    // 2000 ß make a 4000-byte source, and the result is 4000 single-byte S.
    std::string src;
    for (int i = 0; i < 2000; ++i) {
        src += "ß";
    }
    // Twice the source plus one leaves room for growth and the NUL: 8001 bytes for a 4000-byte
    // result.
    std::string dst(src.size() * 2 + 1, '\0');
    EXPECT_EQ(QLIBCUnicodeUTF8StrUpper(src.c_str(), dst.data(), static_cast<int>(dst.size())), 4000);
    // Reading up to the first NUL checks both the content and that the result ends at byte 4000.
    EXPECT_EQ(std::string(dst.c_str()), std::string(4000, 'S'));
}

TEST(UnicodeUpper, Refusals)
{
    char buf[8];
    struct Case {
        const char *src;
        char *dst;
        // The capacity passed in; a negative capacity is refused as a bad parameter.
        int cb;
        int code;
    } cases[] = {
        {nullptr, buf, 8, ERR_BAD_PARAMETER}, {"a", buf, -1, ERR_BAD_PARAMETER},
        {"a", nullptr, 8, ERR_BAD_PARAMETER}, {"a\xFF", buf, 8, ERR_EXTERNAL}, // not UTF-8
        {"\xC3", buf, 8, ERR_EXTERNAL},                                        // cut in the middle of a character
    };
    for (const Case &c : cases) {
        // The code is reset on every row, so a code left by an earlier row cannot satisfy the
        // check.
        QLIBCErrSetCode(0);
        // A null source is printed as "(null)", since streaming a null char pointer is undefined.
        EXPECT_EQ(QLIBCUnicodeUTF8StrUpper(c.src, c.dst, c.cb), -1) << (c.src ? c.src : "(null)") << " " << c.cb;
        EXPECT_EQ(QLIBCErrGet(), c.code) << (c.src ? c.src : "(null)") << " " << c.cb;
    }
}

TEST(UnicodeCaseCmp, ComparesUpperCasedNamesWithTheCollator)
{
    struct Case {
        const char *a;
        const char *b;
        // The expected result is exactly -1, 0 or 1, not just any negative or positive number.
        int result;
    } cases[] = {
        {"Abc", "aBC", 0},
        {"a", "b", -1},
        {"b", "a", 1},
        {"admin", "Administrator", -1},
        {"straße", "STRASSE", 0}, // sharp s equals SS once upper-cased
        {"Straße", "strasse", 0},
        {"ὀδυσσεύς", "ὈΔΥΣΣΕΎΣ", 0},
        {"σοφός", "ΣΟΦΌΣ", 0}, // final sigma
        {"ς", "σ", 0},
        {"ı", "i", 0},               // root locale: both become I
        {"İstanbul", "ISTANBUL", 1}, // the dot above is a difference
        {"İ", "i\xCC\x87", 0},       // precomposed and combining dot are one character
        {"café", "CAFE\xCC\x81", 0}, // composed and decomposed é
        {"cafe", "café", -1},        // an accent sorts after its base letter
        {"東京", "東京", 0},
        {"京都", "東京", -1},
        {"東京", "京都", 1},
        {"", "", 0},
        {"", "a", -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QLIBCUnicodeUTF8StrCaseCmp(c.a, c.b), c.result) << "[" << c.a << "] against [" << c.b << "]";
        // Swapping the arguments must negate the result, so each ordering is checked both ways and
        // each equality holds in both directions.
        EXPECT_EQ(QLIBCUnicodeUTF8StrCaseCmp(c.b, c.a), -c.result) << "[" << c.b << "] against [" << c.a << "]";
    }
}

TEST(UnicodeCaseCmp, ErrorsGiveMinusTwo)
{
    struct Case {
        const char *a;
        const char *b;
        int code;
    } cases[] = {
        {nullptr, "a", ERR_BAD_PARAMETER},
        {"a", nullptr, ERR_BAD_PARAMETER},
        {"\xFF", "a", ERR_EXTERNAL},
        {"a", "b\xC0\x80", ERR_EXTERNAL}, // overlong NUL is not UTF-8
    };
    for (const Case &c : cases) {
        QLIBCErrSetCode(0);
        // Errors return -2, which lies outside the -1..1 range of a comparison, so a caller can
        // tell a failure from an ordering.
        EXPECT_EQ(QLIBCUnicodeUTF8StrCaseCmp(c.a, c.b), -2);
        EXPECT_EQ(QLIBCErrGet(), c.code);
    }
}

TEST(UnicodeCountChar, CountsCodePoints)
{
    struct Case {
        const char *src;
        // The count is in code points, not bytes or visible letters: e plus a combining mark
        // counts 2, and the four-byte sequence counts 1.
        int count;
    } cases[] = {
        {"café", 4}, {"", 0}, {"東京", 2}, {"\xF0\x9F\x98\x80", 1}, {"e\xCC\x81", 2}, {"abc", 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QLIBCUnicodeUTF8StrCountChar(c.src), c.count) << c.src;
    }
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCUnicodeUTF8StrCountChar(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // The code was not reset, but it still holds the bad-parameter code from the call above, so
    // reading the external code shows this call set it. One invalid byte fails the whole count
    // instead of returning a partial 2.
    EXPECT_EQ(QLIBCUnicodeUTF8StrCountChar("ab\xFF"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_EXTERNAL);
}

TEST(UnicodeUtf16Upper, GrowsTheCallersBufferAndAlwaysEndsWithNul)
{
    const UChar src[] = u"straße";
    // Too small for "STRASSE": the buffer grows and the pointer is updated.
    auto *p = static_cast<UChar *>(malloc(2 * sizeof(UChar)));
    ASSERT_NE(p, nullptr);
    // The function takes the buffer's address and a capacity in units. With 2 units and 7 needed,
    // it replaces the buffer, stores the new pointer in p and returns the length in units without
    // the NUL.
    EXPECT_EQ(QLIBCUnicodeUTF16StrUpper(src, &p, 2), 7);
    EXPECT_EQ(std::u16string(p), u"STRASSE");
    // This frees the pointer the call may have replaced, so the buffer must come from malloc.
    free(p);

    // Exactly the result's length, no room for the NUL: grown as well.
    const UChar ab[] = u"ab";
    p = static_cast<UChar *>(malloc(2 * sizeof(UChar)));
    ASSERT_NE(p, nullptr);
    // A 2-unit result in a 2-unit buffer still grows, because the NUL needs a third unit.
    EXPECT_EQ(QLIBCUnicodeUTF16StrUpper(ab, &p, 2), 2);
    EXPECT_EQ(std::u16string(p), u"AB");
    free(p);

    // Room for the NUL: the buffer is used as it is.
    p = static_cast<UChar *>(malloc(3 * sizeof(UChar)));
    ASSERT_NE(p, nullptr);
    UChar *pBefore = p;
    EXPECT_EQ(QLIBCUnicodeUTF16StrUpper(ab, &p, 3), 2);
    // With 3 units the pointer is unchanged: the buffer is replaced only when it cannot hold the
    // result plus the NUL.
    EXPECT_EQ(p, pBefore);
    EXPECT_EQ(std::u16string(p), u"AB");
    free(p);
}

TEST(UnicodeUtf16Upper, Refusals)
{
    UChar buf[4];
    UChar *p = buf;
    const UChar src[] = u"a";
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCUnicodeUTF16StrUpper(nullptr, &p, 4), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCUnicodeUTF16StrUpper(src, nullptr, 4), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QLIBCErrSetCode(0);
    // A zero capacity is refused, not taken as a request to allocate.
    EXPECT_EQ(QLIBCUnicodeUTF16StrUpper(src, &p, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(UnicodeLocale, IsTheRootLocaleAndSupported)
{
    // The variable is seeded with a non-empty value, so the check sees that the call overwrote it.
    const char *szLocale = "unset";
    EXPECT_EQ(QLIBCUnicodeGetLocale(0, &szLocale), 1);
    EXPECT_STREQ(szLocale, "");
    // Both 0 and 1 as the first argument give 1 and the empty name, which is the root locale.
    EXPECT_EQ(QLIBCUnicodeGetLocale(1, &szLocale), 1);
    EXPECT_STREQ(szLocale, "");
}

TEST(UnicodeCollator, IsOpenedOnce)
{
    UCollator *pFirst = QLIBCUnicodeOpenCollator();
    ASSERT_NE(pFirst, nullptr);
    // A second call returns the same pointer, so the collator is opened once and shared rather
    // than reopened.
    EXPECT_EQ(QLIBCUnicodeOpenCollator(), pFirst);
}
