// Records through the wrapper: values read back as written whatever their
// bytes and lengths, the caller's buffers grow and are reused, bookkeeping
// keys exist once, and missing keys and bad arguments have their codes.
#include <gtest/gtest.h>

#include <string>

#include "bdb_helpers.h"
#include "fixture.h"
#include "qlib_bdb.h"
#include "qlib_err.h"

namespace
{

// The fixture creates this file and every test in BdbRecords works on it.
const char kRecordsDb[] = "/tmp/.db.records";

class BdbRecords : public testing::Test
{
  protected:
    void SetUp() override
    {
        pDb = bdbtest::Open(kRecordsDb);
        ASSERT_NE(pDb, nullptr);
    }
    void TearDown() override
    {
        // This is null if SetUp or a reopen in the test failed. Closing whatever handle is held at
        // the end also covers a handle that was reopened mid-test.
        if (pDb) {
            EXPECT_EQ(QLIBCBdbClose(pDb), 0);
        }
    }
    PQLIBBDB pDb = nullptr;
};

// The cursor is set to FIRST before the first read and to NEXT before each following one. It
// counts records whose key equals key byte for byte, and stops at the first nonzero return. The
// same key and value buffers are passed to every read.
int CountRecords(PQLIBBDB pDb, const std::string &key)
{
    int n = 0;
    void *pKey = nullptr;
    void *pValue = nullptr;
    int cbKey = 0;
    int cbValue = 0;
    QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_FIRST);
    while (QLIBCBdbCursorGet(pDb, 0, &pKey, &cbKey, &pValue, &cbValue) == 0) {
        // The comparison uses cbKey, so "k" and "k" with a trailing NUL count as different keys.
        n += std::string(static_cast<char *>(pKey), static_cast<size_t>(cbKey)) == key ? 1 : 0;
        QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_NEXT);
    }
    // The buffers are freed only once, after the loop, because every cursor read reuses them.
    QLIBCBdbFree(pKey);
    QLIBCBdbFree(pValue);
    return n;
}

} // namespace

TEST_F(BdbRecords, ValuesReadBackAsWritten)
{
    std::string allBytes;
    // This produces all 256 byte values, so every byte value is stored and read back.
    for (int i = 0; i < 256; ++i) {
        allBytes += static_cast<char>(i);
    }
    struct Case {
        std::string key;
        std::string value;
    } cases[] = {
        {std::string("ADMIN\0", 6), std::string("admin\0x\0", 8)},
        {"a", "1"},
        {"bytes", allBytes},
        {"zeros", std::string(300, '\0')},
        {"big", std::string(100000, 'b') + "end"},
        {std::string("\xE7\x94\xA8\xE6\x88\xB7\0", 7), "\xE7\x94\xA8\xE6\x88\xB7"},
    };
    // Every value is stored before any is read, so a set that overwrote an earlier record would
    // show up in the reads below.
    for (const Case &c : cases) {
        ASSERT_EQ(bdbtest::Set(pDb, c.key, c.value), 0) << c.key;
    }
    for (const Case &c : cases) {
        EXPECT_EQ(bdbtest::Get(pDb, c.key), c.value) << "value of [" << c.key << "]";
    }
    // After a close the file holds them all.
    ASSERT_EQ(QLIBCBdbClose(pDb), 0);
    // Without O_CREAT the values can only come from the file written before the close.
    pDb = bdbtest::Open(kRecordsDb, O_RDWR);
    ASSERT_NE(pDb, nullptr);
    for (const Case &c : cases) {
        EXPECT_EQ(bdbtest::Get(pDb, c.key), c.value) << "value of [" << c.key << "] after reopening";
    }
}

TEST_F(BdbRecords, CallerBufferGrowsAndIsReused)
{
    ASSERT_EQ(bdbtest::Set(pDb, "small", "abc"), 0);
    ASSERT_EQ(bdbtest::Set(pDb, "large", std::string(5000, 'x')), 0);
    ASSERT_EQ(bdbtest::Set(pDb, "text", "no terminator"), 0);

    // One buffer and size pair serves every get below; the wrapper grows the buffer as a longer
    // value needs it.
    void *pValue = nullptr;
    int cbValue = 0;
    // The key lengths 5 and 4 leave out any terminator, matching how the helper stored "small" and
    // "text".
    ASSERT_EQ(QLIBCBdbGet(pDb, "small", 5, &pValue, &cbValue), 0);
    EXPECT_EQ(cbValue, 3);
    EXPECT_EQ(std::string(static_cast<char *>(pValue), 3), "abc");
    ASSERT_EQ(QLIBCBdbGet(pDb, "large", 5, &pValue, &cbValue), 0);
    EXPECT_EQ(cbValue, 5000);
    EXPECT_EQ(std::string(static_cast<char *>(pValue), 5000), std::string(5000, 'x'));
    ASSERT_EQ(QLIBCBdbGet(pDb, "text", 4, &pValue, &cbValue), 0);
    EXPECT_EQ(cbValue, 13);
    // STREQ works only because a zero byte follows the 13 bytes read, since the stored value has
    // none.
    EXPECT_STREQ(static_cast<char *>(pValue), "no terminator") << "a value read is followed by a zero byte";
    // Reading the long value again after the short one reuses the buffer, which was already grown
    // to 5000 bytes.
    ASSERT_EQ(QLIBCBdbGet(pDb, "large", 5, &pValue, &cbValue), 0);
    EXPECT_EQ(cbValue, 5000);
    EXPECT_EQ(static_cast<char *>(pValue)[4999], 'x');

    // A failed read keeps the buffer.
    EXPECT_EQ(QLIBCBdbGet(pDb, "none", 4, &pValue, &cbValue), -1);
    // The buffer from the failed read is still the caller's to free. Free also accepts nullptr, as
    // the next call shows.
    QLIBCBdbFree(pValue);
    QLIBCBdbFree(nullptr);
}

TEST_F(BdbRecords, MissingKeysAreNotFound)
{
    ASSERT_EQ(bdbtest::Set(pDb, "present", "v"), 0);
    // This is the helper's text for a failed get; both misses below give the same text.
    EXPECT_EQ(bdbtest::Get(pDb, "absent"), "<error 0x2000>");
    // The stored key is 7 bytes, so the 8-byte form with its NUL is a different key.
    EXPECT_EQ(bdbtest::Get(pDb, std::string("present\0", 8)), "<error 0x2000>") << "the NUL is part of the key";

    QLIBCErrSetCode(0);
    // Deleting a key that is absent fails and sets ERR_NOT_FOUND.
    EXPECT_EQ(QLIBCBdbDelete(pDb, "absent", 6), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND);
    EXPECT_EQ(QLIBCBdbDelete(pDb, "present", 7), 0);
    EXPECT_EQ(bdbtest::Get(pDb, "present"), "<error 0x2000>");
}

TEST_F(BdbRecords, PlainKeyReplacesItsValue)
{
    ASSERT_EQ(bdbtest::Set(pDb, "k", "first"), 0);
    ASSERT_EQ(bdbtest::Set(pDb, "k", "second"), 0);
    EXPECT_EQ(bdbtest::Get(pDb, "k"), "second");
    // A database opened through the fixture holds one record per key, so the second set replaced
    // the first.
    EXPECT_EQ(CountRecords(pDb, "k"), 1);
}

TEST(BdbDuplicates, MarksExistOncePlainKeysAddRecords)
{
    // The third argument 1 gives the database in which a repeated plain key adds a record rather
    // than replacing one.
    PQLIBBDB pDb = bdbtest::Open("/tmp/.db.dup", O_RDWR | O_CREAT, 1);
    ASSERT_NE(pDb, nullptr);
    ASSERT_EQ(QLIBCBdbConfSyncTimeSet(pDb, 1000), 0);
    ASSERT_EQ(QLIBCBdbConfSyncTimeSet(pDb, 2000), 0);
    // Even here the sync-time key is replaced: two sets leave one record.
    EXPECT_EQ(CountRecords(pDb, QLIB_BDB_SYNC_TIME_KEY), 1);
    // A result of 0 for 2000 shows the second time is the one kept.
    EXPECT_EQ(QLIBCBdbIsNeedToRebuild(pDb, 2000), 0);

    ASSERT_EQ(bdbtest::Set(pDb, "member", "alice"), 0);
    ASSERT_EQ(bdbtest::Set(pDb, "member", "bob"), 0);
    EXPECT_EQ(CountRecords(pDb, "member"), 2);
    std::string value = bdbtest::Get(pDb, "member");
    // With two records under the key, either one may come back.
    EXPECT_TRUE(value == "alice" || value == "bob") << value;

    // A delete takes every record of the key.
    ASSERT_EQ(QLIBCBdbDelete(pDb, "member", 6), 0);
    EXPECT_EQ(CountRecords(pDb, "member"), 0);
    EXPECT_EQ(QLIBCBdbClose(pDb), 0);
}

TEST_F(BdbRecords, BadArgumentsAreRefused)
{
    void *pValue = nullptr;
    int cbValue = 0;
    struct Case {
        const char *what;
        int ret;
    } cases[] = {
        {"set without handle", QLIBCBdbSet(nullptr, "k", 1, "v", 1)},
        {"set without key", QLIBCBdbSet(pDb, nullptr, 1, "v", 1)},
        {"set without value", QLIBCBdbSet(pDb, "k", 1, nullptr, 1)},
        {"set of an empty key", QLIBCBdbSet(pDb, "k", 0, "v", 1)},
        {"set of an empty value", QLIBCBdbSet(pDb, "k", 1, "v", 0)},
        {"get without handle", QLIBCBdbGet(nullptr, "k", 1, &pValue, &cbValue)},
        {"get without buffer", QLIBCBdbGet(pDb, "k", 1, nullptr, &cbValue)},
        {"get without size", QLIBCBdbGet(pDb, "k", 1, &pValue, nullptr)},
        {"delete without key", QLIBCBdbDelete(pDb, nullptr, 1)},
        {"descriptor", QLIBCBdbDbtSet(nullptr, "k", 1)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.ret, -1) << c.what;
    }
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // The zero-length key and zero-length value calls used "k", so a stored "k" here would mean
    // one of them was accepted.
    EXPECT_EQ(bdbtest::Get(pDb, "k"), "<error 0x2000>") << "no refused set may store anything";
}
