// Reading key=value files: the trimming and quote rule, comments, empty
// values, duplicate keys, buffers, and the whole-file readers.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_file.h"

namespace
{

// Every test here rewrites this one path before reading it, so no case sees the content an earlier
// case left behind.
const char *kKeyValueFile = "/tmp/kv.conf";

// One row of the reading table: the file's content, the key asked for, the flags, and what the
// call should give back. ret counts the closing NUL, so "value" gives 6 and an empty value gives
// 1.
struct GetCase {
    const char *content;
    const char *key;
    // 0 takes the first line of the key; QLIB_KV_LAST takes the last one, as the rows with two k
    // lines show.
    int flags;
    int ret;           // expected result
    const char *value; // expected value when ret > 0
    // Only checked when ret is 0 or below, where the buffer must also stay "untouched".
    int code;          // expected error code when ret <= 0
};

// Blanks around key and value are trimmed and one pair of surrounding quotes is taken off. So "key
// = \"value\" " gives "value" and 5 + 1 = 6. A bare "key=" counts as not found, while "key=\"\""
// and "key=  " are found with an empty value and return 1. The line splits at its first '=', so
// "a=b=c" gives "b=c". Keys compare with case, and "#" and ";" lines are comments.
TEST(KeyValueRead, GetKeyValueFollowsTheTrimmingAndQuoteRules)
{
    // "key\nkey=2" finds the bare first line and stops there with no value. Under QLIB_KV_LAST, an
    // empty "k=" line does not hide an earlier "k=2".
    const GetCase cases[] = {
        {"key=value\n", "key", 0, 6, "value", 0},
        {"key = \"value\" \n", "key", 0, 6, "value", 0},
        {" key=value\n", "key", 0, 6, "value", 0},
        {"\"key\"=v\n", "key", 0, 2, "v", 0},
        {"#key=value\n", "key", 0, 0, nullptr, ERR_NOT_FOUND},
        {";key=value\n", "key", 0, 0, nullptr, ERR_NOT_FOUND},
        {"key=\n", "key", 0, 0, nullptr, ERR_NOT_FOUND},
        {"key=\"\"\n", "key", 0, 1, "", 0},
        {"key=  \n", "key", 0, 1, "", 0},
        {"a=b=c\n", "a", 0, 4, "b=c", 0},
        {"Key=1\n", "key", 0, 0, nullptr, ERR_NOT_FOUND},
        {"key\nkey=2\n", "key", 0, 0, nullptr, ERR_NOT_FOUND},
        {"k=a \"in\" b\r\n", "k", 0, 9, "a \"in\" b", 0},
        {"k=1\nk=2\n", "k", 0, 2, "1", 0},
        {"k=1\nk=2\nk=\n", "k", QLIB_KV_LAST, 2, "2", 0},
        {"k=\nk=7", "k", QLIB_KV_LAST, 2, "7", 0},
        {"x=1\nk=last", "k", 0, 5, "last", 0},
        {"", "k", 0, 0, nullptr, ERR_NOT_FOUND},
    };
    for (const GetCase &c : cases) {
        fixture::WriteFile(kKeyValueFile, c.content);
        // A sentinel text that lets a failing call be checked for leaving the buffer unwritten.
        char szBuf[64] = "untouched";
        // Cleared first so that a code left by an earlier case cannot satisfy the check.
        QLIBCErrSetCode(0);
        int ret = QLIBCFileGetKeyValue(kKeyValueFile, c.key, szBuf, sizeof(szBuf), c.flags);
        // Adds the file content and key to any failure message, since all rows share one loop.
        SCOPED_TRACE(std::string("file [") + c.content + "] key [" + c.key + "]");
        EXPECT_EQ(ret, c.ret);
        if (c.ret > 0) {
            EXPECT_STREQ(szBuf, c.value);
        } else {
            EXPECT_EQ(QLIBCErrGet(), c.code);
            EXPECT_STREQ(szBuf, "untouched");
        }
    }
}

// "abcd" needs 5 bytes with its NUL. A size of 4 is refused with -1 and ERR_BUFFER_SIZE before a
// single byte is written, and 5 is enough. A null buffer with size 0 only measures and returns the
// 5 needed.
TEST(KeyValueRead, ATooSmallBufferIsRefusedAndLeftUntouched)
{
    fixture::WriteFile(kKeyValueFile, "k=abcd\n");
    char szBuf[5] = {'x', 'x', 'x', 'x', 'x'};
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileGetKeyValue(kKeyValueFile, "k", szBuf, 4, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_EQ(std::string(szBuf, 5), "xxxxx");
    EXPECT_EQ(QLIBCFileGetKeyValue(kKeyValueFile, "k", szBuf, 5, 0), 5);
    EXPECT_STREQ(szBuf, "abcd");
    // Measuring only.
    EXPECT_EQ(QLIBCFileGetKeyValue(kKeyValueFile, "k", nullptr, 0, 0), 5);
}

// A 100000-byte value on the second line must come back whole. This shows the reader does not stop
// at a fixed line buffer.
TEST(KeyValueRead, LinesHaveNoLengthLimit)
{
    std::string big(100000, 'v');
    fixture::WriteFile(kKeyValueFile, "a=1\nbig=" + big + "\n");
    // Sized to exactly the value plus its NUL, the smallest size the call accepts.
    std::string buf(big.size() + 1, '\0');
    EXPECT_EQ(QLIBCFileGetKeyValue(kKeyValueFile, "big", buf.data(), static_cast<int>(buf.size()), 0),
              static_cast<int>(big.size()) + 1);
    EXPECT_EQ(buf.c_str(), big);
}

// Each row breaks one argument while the file exists. Every row expects -1, and only the error
// code tells them apart. A null buffer with a size of 8 is a bad parameter, unlike the
// null-and-zero measuring call above.
TEST(KeyValueRead, BadArgumentsAndMissingFiles)
{
    char szBuf[8];
    struct Case {
        const char *file;
        const char *key;
        char *buf;
        int cb;
        int flags;
        int code;
    } cases[] = {
        {nullptr, "k", szBuf, 8, 0, ERR_BAD_PARAMETER},
        {kKeyValueFile, nullptr, szBuf, 8, 0, ERR_BAD_PARAMETER},
        {kKeyValueFile, "k", nullptr, 8, 0, ERR_BAD_PARAMETER},
        {kKeyValueFile, "k", szBuf, 8, -1, ERR_BAD_PARAMETER},
        {"/tmp/none.conf", "k", szBuf, 8, 0, ERR_OPEN},
    };
    // Written before the loop so that only the broken argument, or the separate missing path, can
    // cause the failure.
    fixture::WriteFile(kKeyValueFile, "k=v\n");
    for (const Case &c : cases) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCFileGetKeyValue(c.file, c.key, c.buf, c.cb, c.flags), -1);
        EXPECT_EQ(QLIBCErrGet(), c.code);
    }
}

// The stored value is compared with the expected text ignoring case, after quotes are taken off:
// "Yes" matches "yes" and gives 1, and "no" gives 0. An absent key or an empty value gives the
// caller's default. A failed read that is not a plain not-found gives 0, and the failure is
// written to syslog.
TEST(KeyValueRead, CheckKeyValueComparesWithoutCaseAndAnswersTheDefault)
{
    fixture::WriteFile(kKeyValueFile,
                       "on=\"Yes\"\noff=no\nempty=\n" + std::string("long=") + std::string(600, 'y') + "\n");
    EXPECT_EQ(QLIBCFileCheckKeyValue(kKeyValueFile, "on", "yes", -5), 1);
    EXPECT_EQ(QLIBCFileCheckKeyValue(kKeyValueFile, "off", "yes", -5), 0);
    EXPECT_EQ(QLIBCFileCheckKeyValue(kKeyValueFile, "absent", "yes", -5), -5);
    // GetKeyValue reports "empty=" as not found, so the default 7 comes back rather than 0.
    EXPECT_EQ(QLIBCFileCheckKeyValue(kKeyValueFile, "empty", "yes", 7), 7);
    // A value that does not fit the 512-byte buffer cannot be compared.
    EXPECT_EQ(QLIBCFileCheckKeyValue(kKeyValueFile, "long", std::string(600, 'y').c_str(), 9), 0);
    // A missing file is an open failure, not a missing key, so the answer is 0 and not the default
    // 9.
    EXPECT_EQ(QLIBCFileCheckKeyValue("/tmp/none.conf", "on", "yes", 9), 0);
    // The syslog line names the failed call, the key in brackets and the error code.
    EXPECT_TRUE(fixture::SyslogHas("QLIBCFileGetKeyValue(on) failed [0x0900 "));
}

// Comment lines never match. Blanks and quotes around the key part are trimmed, and the rest must
// equal the key exactly and with case: "kk" and "K" fail for "k", while the inner blank of "k v"
// is kept. A line with no '=' is compared whole, without its line feed. An empty key does not
// match.
TEST(KeyValueRead, LineKeyMatchCutsTheLineAtItsFirstEqualsSign)
{
    struct Case {
        const char *line;
        const char *key;
        int match;
    } cases[] = {
        {"k=v\n", "k", 1}, {" k =v", "k", 1},   {"\"k\"=v", "k", 1}, {"k\n", "k", 1},
        {"=k=v", "k", 1},  {"#k=v", "k", 0},    {";k=v", "k", 0},    {"kk=v", "k", 0},
        {"K=v", "k", 0},   {"k v=1", "k v", 1}, {"=", "", 0},
    };
    for (const Case &c : cases) {
        // The call writes into the line it is given, so each case hands it a changeable copy and
        // not the string literal.
        std::string copy = c.line;
        EXPECT_EQ(QLIBCFileLineKeyMatch(copy.data(), c.key), c.match) << c.line;
    }
    // Shows that the cut happens in place: the '=' is overwritten, leaving only the key text in
    // the caller's buffer.
    std::string line = "key=value";
    QLIBCFileLineKeyMatch(line.data(), "key");
    EXPECT_STREQ(line.c_str(), "key");
    QLIBCErrSetCode(0);
    // A null line returns 0, like a mismatch, so only the error code tells the two apart.
    EXPECT_EQ(QLIBCFileLineKeyMatch(nullptr, "k"), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

// Comment lines, "noequals" and "=novalue" are not stored. "empty=" and "q=\"\"" are stored as
// empty strings, unlike in GetKeyValue. The later "a=3" overwrites "a=1". The return of 4 matches
// the four distinct keys a, b, empty and q.
TEST(KeyValueRead, GetPairKeepsTheLastLineOfAKeyAndEmptyValues)
{
    fixture::WriteFile(kKeyValueFile, "# comment=1\n;x=2\na=1\n b = \"two\" \nnoequals\n=novalue\nempty=\nq=\"\"\na=3");
    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    ASSERT_NE(psh, nullptr);
    EXPECT_EQ(QLIBCFileGetPair(kKeyValueFile, &psh), 4);
    EXPECT_STREQ(QLIBCSzHashGetValue(psh, "a"), "3");
    EXPECT_STREQ(QLIBCSzHashGetValue(psh, "b"), "two");
    EXPECT_STREQ(QLIBCSzHashGetValue(psh, "empty"), "");
    EXPECT_STREQ(QLIBCSzHashGetValue(psh, "q"), "");
    EXPECT_EQ(QLIBCSzHashGetValue(psh, "# comment"), nullptr);
    QLIBCErrSetCode(0);
    // A missing file fails with ERR_OPEN. The hash from the first read is still freed below.
    EXPECT_EQ(QLIBCFileGetPair("/tmp/none.conf", &psh), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    QLIBCSzHashFree(psh);
}

// Key and value are split at any character of the separator set " \t", and a run such as the two
// blanks in "alpha  1" counts as one split. Leading blanks go, quotes around "2 3" are removed,
// and comment lines and "gamma", which has no value, are skipped. So without a filter, alpha, beta
// and delta give 3.
TEST(KeyValueRead, GetKeysSplitsAtAnySeparatorAndTakesOnlyWantedKeys)
{
    fixture::WriteFile(kKeyValueFile, "#a 0\nalpha  1\n  beta\t\"2 3\"\ngamma\ndelta 4\nalpha 5\n");
    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    ASSERT_NE(psh, nullptr);
    EXPECT_EQ(QLIBCFileGetKeys(kKeyValueFile, nullptr, &psh, " \t"), 3);
    EXPECT_STREQ(QLIBCSzHashGetValue(psh, "alpha"), "5"); // unfiltered: the last line wins
    EXPECT_STREQ(QLIBCSzHashGetValue(psh, "beta"), "2 3");
    EXPECT_EQ(QLIBCSzHashGetValue(psh, "gamma"), nullptr);
    QLIBCSzHashFree(psh);

    // A new hash, so the filtered read cannot inherit values from the unfiltered one.
    psh = QLIBCSzHashAlloc(0);
    PQLIBSZLIST pslKeys = QLIBCSzListAlloc(0);
    QLIBCSzListPush(&pslKeys, "alpha");
    QLIBCSzListPush(&pslKeys, "delta");
    // With a wanted list, only alpha and delta are stored, and the first line of each is kept.
    // That is why alpha is "1" here but "5" above.
    EXPECT_EQ(QLIBCFileGetKeys(kKeyValueFile, pslKeys, &psh, " \t"), 2);
    EXPECT_STREQ(QLIBCSzHashGetValue(psh, "alpha"), "1"); // filtered: the first line wins
    EXPECT_STREQ(QLIBCSzHashGetValue(psh, "delta"), "4");
    EXPECT_EQ(QLIBCSzHashGetValue(psh, "beta"), nullptr);
    EXPECT_EQ(pslKeys->nItem, 2u); // the caller's list is not consumed
    QLIBCSzListFree(pslKeys);
    QLIBCSzHashFree(psh);
}

} // namespace
