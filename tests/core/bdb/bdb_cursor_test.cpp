// Walking a database with the cursor: every mode, skipping the "#"
// bookkeeping records (and the mode change that brings), and the end code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bdb_helpers.h"
#include "fixture.h"
#include "qlib_bdb.h"
#include "qlib_err.h"

namespace
{

using Keys = std::vector<std::string>;

// The database is opened only in Fill, so each test picks its own records; TearDown closes
// whatever Fill opened.
class BdbCursor : public testing::Test
{
  protected:
    // "!" sorts before "#", letters after it.
    void Fill(const Keys &keys)
    {
        pDb = bdbtest::Open("/tmp/.db.cursor");
        ASSERT_NE(pDb, nullptr);
        for (const std::string &key : keys) {
            ASSERT_EQ(bdbtest::Set(pDb, key, "value of " + key), 0);
        }
    }
    void TearDown() override
    {
        if (pDb) {
            EXPECT_EQ(QLIBCBdbClose(pDb), 0);
        }
    }
    // Performs one cursor read with the given skip flag and returns the key found, or "<error N>"
    // with the error code when the read fails. A non-empty keyIn is copied into a buffer and
    // passed as the starting key, which set-range mode needs. On success pKey and cbKey hold the
    // key found, which can differ from keyIn.
    std::string ReadOne(int blSkip, const std::string &keyIn = "")
    {
        void *pKey = nullptr;
        int cbKey = 0;
        if (!keyIn.empty()) {
            pKey = malloc(keyIn.size());
            memcpy(pKey, keyIn.data(), keyIn.size());
            cbKey = static_cast<int>(keyIn.size());
        }
        void *pValue = nullptr;
        int cbValue = 0;
        std::string key;
        if (QLIBCBdbCursorGet(pDb, blSkip, &pKey, &cbKey, &pValue, &cbValue) == 0) {
            key.assign(static_cast<char *>(pKey), static_cast<size_t>(cbKey));
            // Fill stores "value of " plus the key, so each value can be checked against the key
            // it was read with.
            EXPECT_EQ(std::string(static_cast<char *>(pValue), static_cast<size_t>(cbValue)), "value of " + key)
                << "the cursor reads values unscrambled";
        } else {
            key = "<error " + std::to_string(QLIBCErrGet()) + ">";
        }
        // Both buffers are released with the library's free, after a failed read as well as after
        // a successful one.
        QLIBCBdbFree(pKey);
        QLIBCBdbFree(pValue);
        return key;
    }
    PQLIBBDB pDb = nullptr;
};

// The text ReadOne returns when a read ends with ERR_DB_END.
const std::string kEnd = "<error " + std::to_string(ERR_DB_END) + ">";

} // namespace

TEST_F(BdbCursor, FreshHandleWalksForwardFromTheFirstRecord)
{
    Fill({"c", "a", "#QORV@SYNC@TIME", "b"});
    // A fresh handle walks forward, and without skipping it includes the '#' record, which sorts
    // before the lowercase keys.
    EXPECT_EQ(bdbtest::Walk(pDb, 0), (Keys{"#QORV@SYNC@TIME", "a", "b", "c"}));
    EXPECT_EQ(ReadOne(0), kEnd) << "reading past the end keeps ending";
}

TEST_F(BdbCursor, SkippingMarksFromTheFirstRecordSwitchesToNext)
{
    Fill({"#QORV@SYNC@TIME", "#SHARELIST", "alpha", "beta"});
    ASSERT_EQ(QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_FIRST), 0);
    // Both '#' records come first in key order, so skipping them lands on alpha.
    EXPECT_EQ(ReadOne(1), "alpha");
    EXPECT_EQ(pDb->cursorMode, QLIB_BDB_CURSOR_NEXT) << "skipping marks in first mode leaves the handle in next mode";
    EXPECT_EQ(ReadOne(1), "beta");
    // After beta there is nothing left, and the read ends.
    EXPECT_EQ(ReadOne(1), kEnd);
}

TEST_F(BdbCursor, FirstModeWithoutMarksStaysFirst)
{
    Fill({"alpha", "beta"});
    ASSERT_EQ(QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_FIRST), 0);
    EXPECT_EQ(ReadOne(1), "alpha");
    EXPECT_EQ(pDb->cursorMode, QLIB_BDB_CURSOR_FIRST);
    EXPECT_EQ(ReadOne(1), "alpha") << "first mode reads the first record again";
}

TEST_F(BdbCursor, SkippingMarksFromTheLastRecordSwitchesToPrevious)
{
    // The '!' keys sort before the '#' keys, so the marks sit at the end and last mode has to skip
    // backward over them.
    Fill({"!one", "!two", "#A", "#B"});
    ASSERT_EQ(QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_LAST), 0);
    EXPECT_EQ(ReadOne(1), "!two");
    EXPECT_EQ(pDb->cursorMode, QLIB_BDB_CURSOR_PREV);
    EXPECT_EQ(ReadOne(1), "!one");
    EXPECT_EQ(ReadOne(1), kEnd);
}

TEST_F(BdbCursor, PreviousModeWalksBackward)
{
    Fill({"a", "b", "c"});
    ASSERT_EQ(QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_LAST), 0);
    // Last mode reads c; previous mode then walks back from that position to b and a.
    EXPECT_EQ(ReadOne(0), "c");
    ASSERT_EQ(QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_PREV), 0);
    EXPECT_EQ(bdbtest::Walk(pDb, 0), (Keys{"b", "a"}));
}

TEST_F(BdbCursor, SetRangeFindsTheSmallestKeyNotBelow)
{
    Fill({"apple", "banana", "cherry", "#MARK"});
    ASSERT_EQ(QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_SET_RANGE), 0);
    struct Case {
        const char *key;
        std::string found;
    } cases[] = {
        {"banana", "banana"}, {"bb", "cherry"}, {"a", "apple"}, {"zzz", kEnd}, {"!", "#MARK"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ReadOne(0, c.key), c.found) << "set-range at [" << c.key << "]";
    }
    // With the skip flag a mark found goes on to the next record.
    EXPECT_EQ(ReadOne(1, "!"), "apple");
    // Unlike first and last mode, set-range mode stays set-range after skipping.
    EXPECT_EQ(pDb->cursorMode, QLIB_BDB_CURSOR_SET_RANGE);
    // Afterwards next mode walks on from the record found.
    EXPECT_EQ(ReadOne(0, "banana"), "banana");
    // Next mode goes on from banana, found by the set-range read above, to cherry.
    ASSERT_EQ(QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_NEXT), 0);
    EXPECT_EQ(ReadOne(0), "cherry");
}

TEST_F(BdbCursor, EmptyDatabaseEndsAtOnce)
{
    Fill({});
    // With no records a read ends at once in either direction, whether or not it skips.
    EXPECT_EQ(ReadOne(1), kEnd);
    ASSERT_EQ(QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_LAST), 0);
    EXPECT_EQ(ReadOne(0), kEnd);
}

TEST_F(BdbCursor, ModesOutsideOneToFiveAreRefused)
{
    Fill({"a"});
    // Each value is refused with ERR_BAD_PARAMETER.
    for (int mode : {0, 6, -1}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCBdbCursorSetType(pDb, mode), -1) << mode;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
    EXPECT_EQ(QLIBCBdbCursorSetType(nullptr, 2), -1);
    // The refused calls leave the mode as it was, still next from the fresh handle.
    EXPECT_EQ(pDb->cursorMode, QLIB_BDB_CURSOR_NEXT);
}
