// Splitting texts into string lists: fields with and without empty ones,
// the in-place field walk, and key=value pairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_str.h"

namespace
{

using Texts = std::vector<std::string>;

} // namespace

// Every character of delims is a separator. Sep yields one field more than there are separators,
// so "" gives one empty field. Tok drops empty fields: "  a \t b  " has 7 separators, which gives
// Sep 8 fields and Tok 2. An empty delims set never splits.
TEST(StrSplit, SepKeepsEmptyFieldsTokSkipsThem)
{
    struct Case {
        const char *src;
        const char *delims;
        Texts sep;
        Texts tok;
    } cases[] = {
        {"a,,b", ",", {"a", "", "b"}, {"a", "b"}},
        {"", ",", {""}, {}},
        {",a,", ",", {"", "a", ""}, {"a"}},
        {"  a \t b  ", " \t", {"", "", "a", "", "", "b", "", ""}, {"a", "b"}},
        {"no delimiter", ",", {"no delimiter"}, {"no delimiter"}},
        {"a:b;c", ":;", {"a", "b", "c"}, {"a", "b", "c"}},
        {"abc", "", {"abc"}, {"abc"}},
    };
    for (const Case &c : cases) {
        // The return value is the number of fields added. QLIBCSzListReset empties the list so the
        // same list can take the Tok result.
        PQLIBSZLIST psl = QLIBCSzListAlloc(0);
        EXPECT_EQ(QLIBCStrSep(c.src, c.delims, &psl), static_cast<int>(c.sep.size())) << "[" << c.src << "]";
        EXPECT_EQ(fixture::ListItems(psl), c.sep) << "Sep [" << c.src << "]";
        QLIBCSzListReset(psl);
        EXPECT_EQ(QLIBCStrTok(c.src, c.delims, &psl), static_cast<int>(c.tok.size())) << "[" << c.src << "]";
        EXPECT_EQ(fixture::ListItems(psl), c.tok) << "Tok [" << c.src << "]";
        QLIBCSzListFree(psl);
    }
}

// Fields are appended after the item already in the list. The handle is passed by address because
// 200 more fields make the list grow. The trailing space adds no empty field to Tok's result.
TEST(StrSplit, FieldsAreAddedBehindWhatTheListHolds)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    ASSERT_EQ(QLIBCSzListPush(&psl, "first"), 0);
    std::string many;
    for (int i = 0; i < 200; ++i) {
        many += "field" + std::to_string(i) + " ";
    }
    EXPECT_EQ(QLIBCStrTok(many.c_str(), " ", &psl), 200);
    EXPECT_EQ(psl->nItem, 201u) << "the list should have grown through the handle";
    EXPECT_STREQ(QLIBCSzListGet(psl, 0), "first");
    EXPECT_STREQ(QLIBCSzListGet(psl, 200), "field199");
    QLIBCSzListFree(psl);
}

TEST(StrSplit, Refusals)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    PQLIBSZLIST pslNull = nullptr;
    for (auto split : {QLIBCStrSep, QLIBCStrTok}) {
        QLIBCErrSetCode(0);
        // The cases are a null text, null delimiters, a null handle, and a handle to a null list.
        EXPECT_EQ(split(nullptr, ",", &psl), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
        EXPECT_EQ(split("a", nullptr, &psl), -1);
        EXPECT_EQ(split("a", ",", nullptr), -1);
        EXPECT_EQ(split("a", ",", &pslNull), -1);
    }
    // None of the refused calls may have pushed anything into the list.
    EXPECT_EQ(psl->nItem, 0u);
    QLIBCSzListFree(psl);
}

// Each call skips leading separators and ends the field with a NUL written over the separator that
// follows it. It then leaves p just past that NUL. In ",,a,,bc," the first call returns "a" and
// leaves p at ",bc,". When nothing but separators remain, the call returns null and sets p to
// null, and later calls keep returning null.
TEST(StrTokNext, WalksNonEmptyFieldsInPlace)
{
    char buf[] = ",,a,,bc,";
    char *p = buf;
    EXPECT_STREQ(QLIBCStrTokNext(&p, ","), "a");
    EXPECT_STREQ(p, ",bc,");
    EXPECT_STREQ(QLIBCStrTokNext(&p, ","), "bc");
    EXPECT_STREQ(p, "");
    EXPECT_EQ(QLIBCStrTokNext(&p, ","), nullptr);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(QLIBCStrTokNext(&p, ","), nullptr);

    char last[] = "x";
    p = last;
    EXPECT_STREQ(QLIBCStrTokNext(&p, ","), "x");
    EXPECT_EQ(p, nullptr) << "no text follows the last field";

    QLIBCErrSetCode(0);
    // A null handle is an error, while a handle whose pointer is already null simply yields null.
    EXPECT_EQ(QLIBCStrTokNext(nullptr, ","), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

// The line is split at its first '=' only, so "k=a=b" keeps "a=b" as the value. Each side loses
// its outer blanks and one enclosing pair of quotes. Exactly two items are pushed: the key, then
// the value.
TEST(StrSepPair, SplitsAtTheFirstEqualSignAndTrims)
{
    struct Case {
        const char *line;
        const char *key;
        const char *value;
    } cases[] = {
        {" k = v ", "k", "v"},   {"k=", "k", ""},
        {"k=a=b", "k", "a=b"},   {"\"k\" = \"v v\"\n", "k", "v v"},
        {"key=\"\"", "key", ""}, {"path = \"/volume1/a b\"", "path", "/volume1/a b"},
    };
    for (const Case &c : cases) {
        PQLIBSZLIST psl = QLIBCSzListAlloc(0);
        EXPECT_EQ(QLIBCStrSepPair(c.line, &psl), 0) << c.line;
        EXPECT_EQ(fixture::ListItems(psl), (Texts{c.key, c.value})) << c.line;
        QLIBCSzListFree(psl);
    }
}

// A key that is empty after trimming is refused: "=v", "  = v" and "\"\"=v". So are a line without
// '=', an empty or null line, a null handle, and a handle to a null list.
TEST(StrSepPair, NoEqualSignOrNoKeyIsRefused)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    PQLIBSZLIST pslNull = nullptr;
    struct Case {
        const char *line;
        PQLIBSZLIST *ppsl;
    } cases[] = {
        {"=v", &psl}, {"k", &psl},     {"  = v", &psl},  {"\"\"=v", &psl},
        {"", &psl},   {nullptr, &psl}, {"k=v", nullptr}, {"k=v", &pslNull},
    };
    for (const Case &c : cases) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCStrSepPair(c.line, c.ppsl), -1) << (c.line ? c.line : "(null)");
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << (c.line ? c.line : "(null)");
    }
    EXPECT_EQ(psl->nItem, 0u) << "a refused line pushes nothing";
    QLIBCSzListFree(psl);
}
