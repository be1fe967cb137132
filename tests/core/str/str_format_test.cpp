// Formatted heap strings, joining, and the buffer primitives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_str.h"

namespace
{
// A format argument the C locale cannot print: vsnprintf fails on it.
const wchar_t kUnprintable[] = L"\x263A";
} // namespace

// A 300-character result checks that the output is not held to a small fixed size. Results are
// released with QLIBCStrFree, which also accepts null.
TEST(StrGet, FormatsIntoANewStringOfAnyLength)
{
    std::string expected(300, 'y');
    char *sz = QLIBCStrGet("%s", expected.c_str());
    ASSERT_NE(sz, nullptr);
    EXPECT_EQ(std::string(sz), expected);
    QLIBCStrFree(sz);

    sz = QLIBCStrGet("/dev/mapper/%s-%d", "vg1", 7);
    ASSERT_NE(sz, nullptr);
    EXPECT_STREQ(sz, "/dev/mapper/vg1-7");
    QLIBCStrFree(sz);
    QLIBCStrFree(nullptr);
}

TEST(StrGet, NullFormatIsLoggedAndRefused)
{
    QLIBCErrSetCode(0);
    const char *szFormat = nullptr;
    // The null format is passed through a variable so the call gets it at run time. The log text
    // is matched byte for byte as the library writes it.
    EXPECT_EQ(QLIBCStrGet(szFormat, 0), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (((void *)0) != format)=[0]"));
}

TEST(StrGet, AFailedFormattingSetsItsCode)
{
    QLIBCErrSetCode(0);
    // %ls with a character the C locale cannot convert makes the formatting fail. That failure is
    // reported as ERR_FORMAT_PRINT rather than ERR_BAD_PARAMETER.
    EXPECT_EQ(QLIBCStrGet("%ls", kUnprintable), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_FORMAT_PRINT);
}

// A null buffer gets a new 256-byte allocation. A longer result grows the buffer to exactly its
// length plus the NUL: 300 characters give 301 bytes. A shorter result keeps both the pointer and
// the size. A null character-count pointer is accepted.
TEST(StrSet, GrowsTheCallersBufferToTheExactSize)
{
    size_t cbAlloc = 0, cch = 0;
    char *sz = QLIBCStrSet(nullptr, &cbAlloc, &cch, "%d-%s", 42, "x");
    ASSERT_NE(sz, nullptr);
    EXPECT_EQ(cbAlloc, 256u) << "a new buffer starts at 256 bytes";
    EXPECT_EQ(cch, 4u);
    EXPECT_STREQ(sz, "42-x");

    std::string long300(300, 'z');
    sz = QLIBCStrSet(sz, &cbAlloc, &cch, "%s", long300.c_str());
    ASSERT_NE(sz, nullptr);
    EXPECT_EQ(cbAlloc, 301u);
    EXPECT_EQ(cch, 300u);
    EXPECT_EQ(std::string(sz), long300);

    // A result that fits keeps the buffer and its size.
    char *szBefore = sz;
    sz = QLIBCStrSet(sz, &cbAlloc, nullptr, "%s", "short");
    EXPECT_EQ(sz, szBefore);
    EXPECT_EQ(cbAlloc, 301u);
    QLIBCStrFree(sz);
}

// 10 bytes hold "123456789" and its NUL, so no growth happens. "1234567890" needs 11 bytes, and
// the buffer grows to exactly that. A buffer from malloc is taken over and later released with
// free.
TEST(StrSet, BoundaryOfTheBuffer)
{
    size_t cbAlloc = 10, cch = 0;
    char *sz = static_cast<char *>(malloc(cbAlloc));
    ASSERT_NE(sz, nullptr);
    sz = QLIBCStrSet(sz, &cbAlloc, &cch, "%s", "123456789");
    EXPECT_EQ(cbAlloc, 10u) << "9 characters and the NUL fit into 10 bytes";
    EXPECT_EQ(cch, 9u);
    sz = QLIBCStrSet(sz, &cbAlloc, &cch, "%s", "1234567890");
    ASSERT_NE(sz, nullptr);
    EXPECT_EQ(cbAlloc, 11u);
    EXPECT_STREQ(sz, "1234567890");
    free(sz);
}

TEST(StrSet, Refusals)
{
    char *sz = static_cast<char *>(malloc(16));
    ASSERT_NE(sz, nullptr);
    QLIBCErrSetCode(0);
    // The refusals cover a null size pointer, a buffer whose stated size is 0, and a null format.
    // Each must fail without freeing the caller's buffer.
    EXPECT_EQ(QLIBCStrSet(sz, nullptr, nullptr, "%s", "x"), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (((void *)0) != pcbAlloc)=[0]"));
    size_t cbZero = 0;
    EXPECT_EQ(QLIBCStrSet(sz, &cbZero, nullptr, "%s", "x"), nullptr);
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (0 != *pcbAlloc)=[0]"));
    size_t cb = 16;
    const char *szFormat = nullptr;
    EXPECT_EQ(QLIBCStrSet(sz, &cb, nullptr, szFormat, 0), nullptr);
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (((void *)0) != format)=[0]"));
    free(sz); // refused calls leave the caller's buffer alone
}

// Unlike a refusal, a formatting failure releases the caller's buffer, so the test does not free
// sz itself.
TEST(StrSet, AFailedFormattingFreesTheCallersBuffer)
{
    size_t cbAlloc = 16;
    char *sz = static_cast<char *>(malloc(cbAlloc));
    ASSERT_NE(sz, nullptr);
    QLIBCErrSetCode(0);
    // Under the leak checker a buffer that was not freed shows up as a leak.
    EXPECT_EQ(QLIBCStrSet(sz, &cbAlloc, nullptr, "%ls", kUnprintable), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_FORMAT_PRINT);
}

// Null items are skipped, so no separator is placed for them. Empty strings still count as items:
// two of them joined by "," give ",". The result is allocated for the caller and released with
// free.
TEST(StrJoin, JoinsTheNonNullItems)
{
    struct Case {
        std::vector<const char *> items;
        const char *sep;
        const char *joined;
    } cases[] = {
        {{nullptr, "a", nullptr, "b"}, ",", "a,b"},
        {{"a"}, ",", "a"},
        {{"share1", "share2", "share3"}, ", ", "share1, share2, share3"},
        {{"a", "b"}, "", "ab"},
        {{"", ""}, ",", ","},
    };
    for (const Case &c : cases) {
        char *sz = nullptr;
        size_t cb = 0;
        EXPECT_EQ(QLIBStrJoin(c.items.data(), static_cast<int>(c.items.size()), c.sep, &sz, &cb), 0);
        ASSERT_NE(sz, nullptr);
        EXPECT_STREQ(sz, c.joined);
        free(sz);
    }
}

// The needed size counts a separator after every item: 5 + 1 + 4 + 1 + 1 = 12. The 2-byte buffer
// therefore grows to 12. A second identical join fits and keeps both the pointer and the size.
TEST(StrJoin, GrowsOrReusesTheCallersBuffer)
{
    const char *items[] = {"alpha", "beta"};
    // "alpha,beta," plus the NUL: 12 bytes needed.
    size_t cb = 2;
    char *sz = static_cast<char *>(malloc(cb));
    ASSERT_NE(sz, nullptr);
    ASSERT_EQ(QLIBStrJoin(items, 2, ",", &sz, &cb), 0);
    EXPECT_EQ(cb, 12u);
    EXPECT_STREQ(sz, "alpha,beta");
    char *szBefore = sz;
    ASSERT_EQ(QLIBStrJoin(items, 2, ",", &sz, &cb), 0);
    EXPECT_EQ(sz, szBefore);
    EXPECT_EQ(cb, 12u);
    free(sz);
}

TEST(StrJoin, Refusals)
{
    const char *items[] = {"a"};
    const char *nulls[] = {nullptr, nullptr};
    char *sz = nullptr;
    size_t cb = 0;
    QLIBCErrSetCode(0);
    // An array holding only nulls is refused with its own log line and leaves the output pointer
    // null.
    EXPECT_EQ(QLIBStrJoin(nulls, 2, ",", &sz, &cb), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_TRUE(fixture::SyslogHas("The input array is empty!!"));
    EXPECT_EQ(sz, nullptr);

    char existing[4];
    char *szExisting = existing;
    size_t cbZero = 0;
    struct Case {
        const char *const *items;
        int n;
        const char *sep;
        char **out;
        size_t *cb;
    } cases[] = {
        {nullptr, 1, ",", &sz, &cb},   {items, 0, ",", &sz, &cb},     {items, -1, ",", &sz, &cb},
        {items, 1, nullptr, &sz, &cb}, {items, 1, ",", nullptr, &cb}, {items, 1, ",", &szExisting, &cbZero},
    };
    // The cases are a null array, counts of 0 and -1, a null separator, a null output pointer, and
    // an existing buffer whose size is 0. At least one of them must log "Bad parameters!!".
    for (const Case &c : cases) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBStrJoin(c.items, c.n, c.sep, c.out, c.cb), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
    EXPECT_TRUE(fixture::SyslogHas("Bad parameters!!"));
}

// A null pointer with size 0 gets a zeroed block of exactly the needed size. A request at or below
// the current size keeps the block. A larger request grows the size to exactly the request: 32
// becomes 4096. Byte 31, the last of the old block, must survive the growth.
TEST(CheckAndRealloc, AllocatesGrowsOrKeeps)
{
    void *p = nullptr;
    size_t cb = 0;
    ASSERT_EQ(QLIBCCheckAndRealloc(&p, &cb, 32), 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cb, 32u);
    for (size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(static_cast<char *>(p)[i], 0) << "a new buffer is zeroed";
    }
    memset(p, 'k', 32);
    void *pBefore = p;
    EXPECT_EQ(QLIBCCheckAndRealloc(&p, &cb, 16), 0);
    EXPECT_EQ(p, pBefore);
    EXPECT_EQ(cb, 32u) << "a large enough buffer keeps its size";
    EXPECT_EQ(QLIBCCheckAndRealloc(&p, &cb, 32), 0);
    EXPECT_EQ(cb, 32u);
    EXPECT_EQ(QLIBCCheckAndRealloc(&p, &cb, 4096), 0);
    EXPECT_EQ(cb, 4096u);
    EXPECT_EQ(static_cast<char *>(p)[31], 'k') << "growing keeps the contents";
    free(p);
}

TEST(CheckAndRealloc, Refusals)
{
    char buf[8];
    void *p = buf;
    void *pNull = nullptr;
    size_t cbZero = 0, cb = 8;
    struct Case {
        void **pp;
        size_t *pcb;
        size_t need;
    } cases[] = {{&pNull, &cb, 0}, {&pNull, nullptr, 8}, {&p, &cbZero, 8}, {nullptr, &cb, 8}};
    for (const Case &c : cases) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCCheckAndRealloc(c.pp, c.pcb, c.need), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
    // The stack buffer must never have been replaced or reallocated by a refused call.
    EXPECT_EQ(p, buf);
}

TEST(Realloc, NullSizeFreesNullBlockAllocates)
{
    // A null block allocates and a later size grows the block. Size 0 frees the block and returns
    // null. A null block with size 0 returns null.
    void *p = QLIBCRealloc(nullptr, 10);
    ASSERT_NE(p, nullptr);
    p = QLIBCRealloc(p, 100);
    ASSERT_NE(p, nullptr);
    // Size 0 frees the block: the leak checker would report it otherwise.
    EXPECT_EQ(QLIBCRealloc(p, 0), nullptr);
    EXPECT_EQ(QLIBCRealloc(nullptr, 0), nullptr);
}
