// Replacing and deleting the first occurrence, ASCII lower-casing and the
// colon escaping, each at the exact sizes of the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_str.h"

// "cabab" with its first "ab" replaced by "xyz" is "cxyzab": 6 characters and the NUL make 7
// bytes. A 7-byte size must succeed, and dst[7] must stay 'x'. A size of 6 must be refused before
// any byte is written.
TEST(StrReplace, IntoABufferOfExactlyTheResultsSize)
{
    char src[] = "cabab";
    char dst[16];
    memset(dst, 'x', sizeof(dst));
    EXPECT_EQ(QLIBCStrReplace(src, "ab", "xyz", dst, 7), 1);
    EXPECT_STREQ(dst, "cxyzab");
    // The byte just past the 7 the call was given must still hold the filler.
    EXPECT_EQ(dst[7], 'x') << "wrote past the 7-byte buffer";
    EXPECT_STREQ(src, "cabab");

    memset(dst, 'x', sizeof(dst));
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCStrReplace(src, "ab", "xyz", dst, 6), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_EQ(dst[0], 'x') << "a refused call writes nothing";
}

// A null szDst means the result is written back into szSrc. cbNeed is the exact result size:
// "cabab" with "ab" removed is "cab", so 4 bytes. The return is 1 when a replacement happened and
// 0 when the text was absent.
TEST(StrReplace, InPlace)
{
    struct Case {
        const char *src;
        const char *old;
        const char *repl;
        const char *result;
        int ret;
    } cases[] = {
        {"cabab", "ab", "xyz", "cxyzab", 1},
        {"cabab", "ab", "", "cab", 1},
        {"hello world", "world", "there", "hello there", 1},
        {"abc", "", "X", "Xabc", 1}, // the empty text occurs at the start
        {"abc", "zz", "X", "abc", 0},
        {"", "", "new", "new", 1},
        {"/volume1/share", "/volume1", "/volume2", "/volume2/share", 1},
    };
    for (const Case &c : cases) {
        size_t cbNeed = strlen(c.result) + 1;
        std::string buf(64, '\0');
        memcpy(buf.data(), c.src, strlen(c.src) + 1);
        EXPECT_EQ(QLIBCStrReplace(buf.data(), c.old, c.repl, nullptr, cbNeed), c.ret) << c.src;
        EXPECT_STREQ(buf.c_str(), c.result) << c.src;
        // Through szDst equal to szSrc as well.
        memcpy(buf.data(), c.src, strlen(c.src) + 1);
        // Passing szSrc again as szDst must act the same as passing null.
        EXPECT_EQ(QLIBCStrReplace(buf.data(), c.old, c.repl, buf.data(), cbNeed), c.ret) << c.src;
        EXPECT_STREQ(buf.c_str(), c.result) << c.src;
    }
}

// The size is checked against the text with a replacement, even when that text never occurs. Here
// "abc" with "longer" swapped in cannot fit 4 bytes, so the call fails. With "y" and 8 bytes it
// passes, returns 0 and leaves dst alone.
TEST(StrReplace, SizeIsCheckedBeforeSearching)
{
    char src[] = "abc";
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCStrReplace(src, "zz", "longer", nullptr, 4), -1)
        << "a buffer too small for a replacement fails even when the text is absent";
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);

    char dst[8];
    memset(dst, 'x', sizeof(dst));
    EXPECT_EQ(QLIBCStrReplace(src, "zz", "y", dst, sizeof(dst)), 0);
    EXPECT_EQ(dst[0], 'x') << "nothing is written when the text is absent";
}

TEST(StrReplace, Refusals)
{
    char src[] = "abc";
    char dst[8];
    // Each row is an (old, replacement) pair: first a null old text, then a null replacement.
    const char *args[][2] = {{nullptr, "x"}, {"b", nullptr}};
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCStrReplace(nullptr, "a", "b", dst, sizeof(dst)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    for (auto &a : args) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCStrReplace(src, a[0], a[1], dst, sizeof(dst)), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
}

// "a-b-c" loses only its first "-" and becomes "ab-c", which needs 5 bytes. The last call asks
// "ab-c" to become "abc": that needs 4 bytes, but only 3 are given, so it returns -1.
TEST(StrDelete, RemovesTheFirstOccurrence)
{
    char src[] = "a-b-c";
    char dst[5];
    EXPECT_EQ(QLIBCStrDelete(src, "-", dst, sizeof(dst)), 1);
    EXPECT_STREQ(dst, "ab-c");
    // With a null destination the source is edited in place, within the given source size.
    EXPECT_EQ(QLIBCStrDelete(src, "-", nullptr, sizeof(src)), 1);
    EXPECT_STREQ(src, "ab-c");
    EXPECT_EQ(QLIBCStrDelete(src, "x", nullptr, sizeof(src)), 0);
    EXPECT_EQ(QLIBCStrDelete(src, "-", dst, 3), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
}

// '@' and '[' are the ASCII neighbours of 'A' and 'Z' and must stay as they are. The UTF-8 bytes
// of "ÄÖ" must pass through unchanged. The return is dst on success and nullptr on refusal.
TEST(StrCaseLower, LowerCasesAsciiLettersOnly)
{
    char src[] = "MiXeD 123 ÄÖ-Z@[";
    char dst[sizeof(src)];
    memset(dst, 'x', sizeof(dst));
    EXPECT_EQ(QLIBCStrCaseLower(src, 0, dst, sizeof(dst)), dst);
    EXPECT_STREQ(dst, "mixed 123 ÄÖ-z@[");
    QLIBCErrSetCode(0);
    // sizeof(src) - 1 equals strlen(src), one byte short of the NUL.
    EXPECT_EQ(QLIBCStrCaseLower(src, 0, dst, sizeof(src) - 1), nullptr) << "no room for the NUL";
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    // A null dst lowers the source in place and returns the source pointer.
    EXPECT_EQ(QLIBCStrCaseLower(src, 0, nullptr, 0), src);
    EXPECT_STREQ(src, "mixed 123 ÄÖ-z@[");
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCStrCaseLower(nullptr, 0, dst, sizeof(dst)), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

// ':' is escaped as ";," and ';' as ";;". Encoding returns the escaped length and needs exactly
// that length plus 1 byte. Decoding needs the larger of the plain length plus 1 and the escaped
// length. For "a;,b;;c" that is max(6, 7) = 7.
TEST(StrColon, EncodeAndDecodeAtTheirBufferBoundaries)
{
    struct Case {
        const char *plain;
        const char *escaped;
    } cases[] = {
        {"a:b;c", "a;,b;;c"}, {"", ""},       {"plain", "plain"},
        {"::", ";,;,"},       {";;", ";;;;"}, {"user:x:1000:", "user;,x;,1000;,"},
    };
    for (const Case &c : cases) {
        size_t cbEscaped = strlen(c.escaped), cbPlain = strlen(c.plain);
        char buf[64];
        memset(buf, 'x', sizeof(buf));
        EXPECT_EQ(QLIBCStrEncodeColon(c.plain, buf, cbEscaped + 1), static_cast<int>(cbEscaped)) << c.plain;
        EXPECT_STREQ(buf, c.escaped);
        // The byte after the one the call was allowed to use must keep its filler.
        EXPECT_EQ(buf[cbEscaped + 1], 'x');
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCStrEncodeColon(c.plain, buf, cbEscaped), -1) << c.plain;
        EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);

        memset(buf, 'x', sizeof(buf));
        EXPECT_EQ(QLIBCStrDecodeColon(c.escaped, buf, cbPlain + 1 > cbEscaped ? cbPlain + 1 : cbEscaped),
                  static_cast<int>(cbPlain))
            << c.escaped;
        EXPECT_STREQ(buf, c.plain);
    }
}

// Decoding stops at a ';' followed by anything but ',' or ';', or at a ';' at the end. It keeps
// what was decoded so far and returns that length instead of failing.
TEST(StrColon, DecodeStopsAtAnUnknownEscape)
{
    struct Case {
        const char *escaped;
        const char *plain;
    } cases[] = {{"a;xb", "a"}, {"a;", "a"}, {";", ""}, {"a;,b;", "a:b"}};
    for (const Case &c : cases) {
        char buf[16];
        EXPECT_EQ(QLIBCStrDecodeColon(c.escaped, buf, sizeof(buf)), static_cast<int>(strlen(c.plain)));
        EXPECT_STREQ(buf, c.plain) << c.escaped;
    }
}

TEST(StrColon, DecodeBufferRules)
{
    char buf[8];
    memset(buf, 'x', sizeof(buf));
    // "a;,b" decodes to "a:b": 4 bytes with the NUL, and at least the
    // source's length is asked for.
    EXPECT_EQ(QLIBCStrDecodeColon("a;,b", buf, 4), 3);
    EXPECT_STREQ(buf, "a:b");
    EXPECT_EQ(buf[4], 'x');
    QLIBCErrSetCode(0);
    // 3 bytes would hold "a:b" and its NUL, but 3 is shorter than the 4-byte source, so the call
    // is refused.
    EXPECT_EQ(QLIBCStrDecodeColon("a;,b", buf, 3), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    // "abc" needs 4 bytes: a buffer of the source's length leaves no room
    // for the NUL.
    memset(buf, 'x', sizeof(buf));
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCStrDecodeColon("abc", buf, 3), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    // The refused call must not have written at the index it would have needed for the NUL.
    EXPECT_EQ(buf[3], 'x');
}

TEST(StrColon, Refusals)
{
    char buf[8] = "a:b";
    // Both functions share one signature, so the loop can run each through the same refusals.
    for (auto code : {QLIBCStrEncodeColon, QLIBCStrDecodeColon}) {
        QLIBCErrSetCode(0);
        // Source and destination at the same address are refused for both encoding and decoding.
        EXPECT_EQ(code(buf, buf, sizeof(buf)), -1) << "the same buffer for both";
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
        EXPECT_EQ(code(nullptr, buf, sizeof(buf)), -1);
        EXPECT_EQ(code("a", nullptr, sizeof(buf)), -1);
    }
}
