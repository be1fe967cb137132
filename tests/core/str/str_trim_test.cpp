// The trimming rule of every configuration reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_str.h"

TEST(StrTrimSpace, TrimsBlanksThenOnePairOfQuotes)
{
    struct Case {
        const char *src;
        const char *trimmed;
    } cases[] = {
        {" \t\"a b\"\r\n", "a b"},
        {"\"", "\""},       // a lone quote stays
        {"\"\"", ""},       // two quotes give the empty text
        {"\" a \"", " a "}, // blanks inside the quotes stay
        {"", ""},
        {" \t\r\n ", ""},
        {"\"a", "\"a"},
        {"a\"", "a\""},
        {"\"\"a\"\"", "\"a\""}, // only one pair goes
        {" \" x\" ", " x"},
        {"a \t b", "a \t b"},
        {"\va\f", "\va\f"}, // only tab, LF, CR and space are blanks
        {"value", "value"},
        {"'quoted'", "'quoted'"},
    };
    for (const Case &c : cases) {
        std::string buf = c.src;
        int cb = QLIBCStrTrimSpace(buf.data(), nullptr);
        EXPECT_EQ(cb, static_cast<int>(strlen(c.trimmed))) << "[" << c.src << "]";
        EXPECT_STREQ(buf.c_str(), c.trimmed) << "[" << c.src << "] in place";

        // Into a separate buffer of exactly the source's size.
        size_t cbSrc = strlen(c.src) + 1;
        char *szDst = static_cast<char *>(malloc(cbSrc));
        ASSERT_NE(szDst, nullptr);
        std::string src = c.src;
        EXPECT_EQ(QLIBCStrTrimSpace(src.data(), szDst), cb);
        EXPECT_STREQ(szDst, c.trimmed) << "[" << c.src << "] into a buffer";
        EXPECT_EQ(src, c.src) << "the source must stay as it was";
        free(szDst);
    }
}

TEST(StrTrimSpace, InPlaceWhenTheDestinationIsTheSource)
{
    char buf[] = "  \"x\"  ";
    EXPECT_EQ(QLIBCStrTrimSpace(buf, buf), 1);
    EXPECT_STREQ(buf, "x");
}

TEST(StrTrimSpace, DestinationInsideTheSourceIsRefused)
{
    char buf[16] = " ab ";
    // From the second byte up to and including the NUL.
    for (int off : {1, 2, 4}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCStrTrimSpace(buf, buf + off), -1) << "offset " << off;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
    EXPECT_STREQ(buf, " ab ");
    EXPECT_EQ(QLIBCStrTrimSpace(buf, buf + 5), 2) << "just past the NUL is a buffer of its own";
    EXPECT_STREQ(buf + 5, "ab");
    // Before the source, overlapping it: the text moves down safely.
    char before[16] = "xx  cd ";
    EXPECT_EQ(QLIBCStrTrimSpace(before + 2, before), 2);
    EXPECT_STREQ(before, "cd");
}

TEST(StrTrimSpace, NullSourceIsRefused)
{
    char buf[4];
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCStrTrimSpace(nullptr, buf), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}
