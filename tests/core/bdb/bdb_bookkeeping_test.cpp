// The bookkeeping records: the rebuild time, the deprecated mark and the
// per-file modification times, with their exact keys in the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bdb_helpers.h"
#include "fixture.h"
#include "qlib_bdb.h"
#include "qlib_err.h"

namespace
{

// Path shared by every test of this suite; SetUp opens it through bdbtest::Open and CloseAndDump
// reads it back from disk with bdbtest::Dump.
const char kBookkeepingDb[] = "/tmp/.db.book";

// Each test starts with an open handle in pDb; TearDown closes it only while pDb is still set, so
// a test that called CloseAndDump is not closed twice.
class BdbBookkeeping : public testing::Test
{
  protected:
    void SetUp() override
    {
        pDb = bdbtest::Open(kBookkeepingDb);
        ASSERT_NE(pDb, nullptr);
    }
    void TearDown() override
    {
        if (pDb) {
            EXPECT_EQ(QLIBCBdbClose(pDb), 0);
        }
    }
    // The handle is closed before the dump so the file holds what the test wrote. Because an
    // ASSERT inside a helper returns only from the helper, a failed close leaves dumped empty, and
    // the HasKey checks that follow fail with it.
    void CloseAndDump()
    {
        ASSERT_EQ(QLIBCBdbClose(pDb), 0);
        pDb = nullptr;
        dumped = bdbtest::Dump(kBookkeepingDb);
    }
    // Keys are compared byte for byte with their length, so a key with a trailing NUL never
    // matches the same text without one.
    bool HasKey(const std::string &key) const
    {
        return std::any_of(dumped.begin(), dumped.end(), [&](const auto &r) { return r.first == key; });
    }
    PQLIBBDB pDb = nullptr;
    bdbtest::Records dumped;
};

using bdbtest::Bytes4;
using bdbtest::SetMtime;

} // namespace

TEST_F(BdbBookkeeping, RebuildTimeDecidesWhetherToRebuild)
{
    // No Set has run yet, so the record is absent and the check gives -1 instead of 0 or 1.
    EXPECT_EQ(QLIBCBdbIsNeedToRebuild(pDb, 1700000000), -1) << "a database without the record cannot tell";
    ASSERT_EQ(QLIBCBdbConfSyncTimeSet(pDb, 1700000000), 0);
    time_t stored = 0;
    ASSERT_EQ(QLIBCBdbConfSyncTimeGet(pDb, &stored), 0);
    EXPECT_EQ(stored, 1700000000);
    EXPECT_EQ(QLIBCBdbIsNeedToRebuild(pDb, 1700000000), 0);
    // The stored time is 1700000000: asking with the same time gives 0, and asking one second
    // later gives 1.
    EXPECT_EQ(QLIBCBdbIsNeedToRebuild(pDb, 1700000001), 1);

    CloseAndDump();
    ASSERT_TRUE(HasKey("#QORV@SYNC@TIME")) << "the key is 15 bytes, without a NUL";
    // dumped[0] is the sync record because it is the only record this test writes; its value is
    // the 4-byte time in the form bdbtest::Scrambled gives.
    EXPECT_EQ(dumped[0].second, bdbtest::Scrambled(Bytes4(1700000000)));
}

TEST_F(BdbBookkeeping, DeprecatedMarkReadsBack)
{
    // No mark stored yet reads as -1, the same answer as the rebuild check gives without its
    // record.
    EXPECT_EQ(QLIBCBdbDeprecatedGet(pDb), -1);
    ASSERT_EQ(QLIBCBdbDeprecatedSet(pDb, 7), 0);
    EXPECT_EQ(QLIBCBdbDeprecatedGet(pDb), 7);
    // A second set replaces the first, so the get returns 1, not 7.
    ASSERT_EQ(QLIBCBdbDeprecatedSet(pDb, 1), 0);
    EXPECT_EQ(QLIBCBdbDeprecatedGet(pDb), 1);
    CloseAndDump();
    // The key is built with an explicit length, because a plain literal would stop at the NUL and
    // drop it from the compared key.
    EXPECT_TRUE(HasKey(std::string("#QORV@DEPRECATED\0", 17))) << "the key is 17 bytes, with its NUL";
}

TEST_F(BdbBookkeeping, RecordOfAnotherLengthCannotBeRead)
{
    // Writes an 8-byte value straight under the sync-time key, without going through
    // QLIBCBdbConfSyncTimeSet, so the record exists but has a length the reader refuses.
    ASSERT_EQ(bdbtest::Set(pDb, QLIB_BDB_SYNC_TIME_KEY, "12345678"), 0);
    // The code is cleared first so the check below shows the failed read itself set ERR_READ.
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCBdbIsNeedToRebuild(pDb, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_READ);

    // The per-file key is the sync-time key, an '@', the path and a trailing NUL; the dump check
    // in the next test uses the same form.
    std::string fileKey = std::string("#QORV@SYNC@TIME@/etc/passwd") + '\0';
    ASSERT_EQ(bdbtest::Set(pDb, fileKey, "xy"), 0);
    time_t stored = 0;
    QLIBCErrSetCode(0);
    // A 2-byte value under that key fails the same way: -1 with ERR_READ.
    EXPECT_EQ(QLIBCBdbFileSyncTimeGet(pDb, "/etc/passwd", &stored), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_READ);
}

TEST_F(BdbBookkeeping, FileTimesTellWhetherTheSourceChanged)
{
    const std::string source = "/usr/qorv/etc/smb.conf";
    fixture::WriteFile(source, "[global]\n");
    // FileSyncTimeSet records the file's modification time, so fixing it here makes the stored
    // value known.
    SetMtime(source, 1600000000);

    EXPECT_EQ(QLIBCBdbFileIsChanged(pDb, source.c_str(), 0), 1) << "no time recorded yet";
    ASSERT_EQ(QLIBCBdbFileSyncTimeSet(pDb, source.c_str()), 0);
    time_t stored = 0;
    ASSERT_EQ(QLIBCBdbFileSyncTimeGet(pDb, source.c_str(), &stored), 0);
    EXPECT_EQ(stored, 1600000000);

    // Each row gives the new mtime, the tolerance in seconds and the expected answer against the
    // recorded 1600000000. For example 1600000010 is 10 seconds off: with tolerance 5 it counts as
    // changed, with tolerance 10 it does not, so a difference equal to the tolerance is no change.
    // Earlier times, 10 seconds before, are judged the same way.
    struct Case {
        time_t mtime;
        int tolerance;
        int changed;
    } cases[] = {
        {1600000000, 0, 0}, {1600000010, 5, 1}, {1600000010, 10, 0}, {1599999990, 5, 1}, {1599999990, 20, 0},
    };
    for (const Case &c : cases) {
        SetMtime(source, c.mtime);
        EXPECT_EQ(QLIBCBdbFileIsChanged(pDb, source.c_str(), c.tolerance), c.changed)
            << "file time " << c.mtime << " against 1600000000 with tolerance " << c.tolerance;
    }

    CloseAndDump();
    // The record's key carries the full path and a trailing NUL.
    EXPECT_TRUE(HasKey("#QORV@SYNC@TIME@" + source + '\0'));
}

TEST_F(BdbBookkeeping, VanishedSourceCountsAsTimeZero)
{
    // Two sources recorded at mtimes on either side of a 5-second tolerance around 0.
    fixture::WriteFile("/tmp/src", "x");
    SetMtime("/tmp/src", 3);
    ASSERT_EQ(QLIBCBdbFileSyncTimeSet(pDb, "/tmp/src"), 0);
    fixture::WriteFile("/tmp/src2", "x");
    SetMtime("/tmp/src2", 1600000000);
    ASSERT_EQ(QLIBCBdbFileSyncTimeSet(pDb, "/tmp/src2"), 0);
    // With both files gone, FileIsChanged compares each recorded time against 0.
    unlink("/tmp/src");
    unlink("/tmp/src2");
    EXPECT_EQ(QLIBCBdbFileIsChanged(pDb, "/tmp/src", 5), 0) << "recorded 3 is within 5 seconds of 0";
    EXPECT_EQ(QLIBCBdbFileIsChanged(pDb, "/tmp/src2", 5), 1);
}

TEST_F(BdbBookkeeping, FileTimeSetRefusesLongPathsAndMissingFiles)
{
    // A path of 239 bytes is the longest whose key fits 256 bytes.
    std::string dir = "/tmp/" + std::string(200, 'd');
    // Fills the name so the path is exactly 239 bytes: 5 for "/tmp/", 200 'd's, a slash and 33
    // 'f's.
    std::string path239 = dir + "/" + std::string(239 - dir.size() - 1, 'f');
    // With the 16-byte "#QORV@SYNC@TIME@" prefix and the NUL, 239 gives a 256-byte key; this path
    // gives 257.
    std::string path240 = path239 + "g";
    ASSERT_EQ(path239.size(), 239u);
    fixture::WriteFile(path239, "x");
    fixture::WriteFile(path240, "x");
    EXPECT_EQ(QLIBCBdbFileSyncTimeSet(pDb, path239.c_str()), 0);
    QLIBCErrSetCode(0);
    // Both files exist, so the refusal comes from the key length alone.
    EXPECT_EQ(QLIBCBdbFileSyncTimeSet(pDb, path240.c_str()), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);

    QLIBCErrSetCode(0);
    // The stored time comes from the file itself, so a path that cannot be stat'ed gives ERR_STAT.
    EXPECT_EQ(QLIBCBdbFileSyncTimeSet(pDb, "/tmp/not-there"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_STAT);
}

TEST_F(BdbBookkeeping, NullArgumentsAreLoggedBadParameters)
{
    time_t stored = 0;
    // Every call runs while the array is built, before the loop. Each one should return -1 and log
    // the failed condition; the expected text says NULL for some functions and ((void *)0) for
    // others, so every row carries its own.
    struct Case {
        int ret;
        const char *condition;
    } cases[] = {
        {QLIBCBdbFileSyncTimeSet(nullptr, "/tmp/x"), "((void *)0) != pDb"},
        {QLIBCBdbFileSyncTimeSet(pDb, nullptr), "((void *)0) != szFileName"},
        {QLIBCBdbFileSyncTimeGet(pDb, nullptr, &stored), "NULL != szFileName"},
        {QLIBCBdbFileSyncTimeGet(pDb, "/tmp/x", nullptr), "NULL != ptimeSync"},
        {QLIBCBdbFileIsChanged(nullptr, "/tmp/x", 0), "((void *)0) != pDb"},
        {QLIBCBdbFileIsChanged(pDb, nullptr, 0), "((void *)0) != szFileName"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.ret, -1) << c.condition;
        EXPECT_TRUE(fixture::SyslogHas(std::string("Invaild Argument (") + c.condition + ")=[0]")) << c.condition;
    }
    // Only the code left by the last call in the array is checked here.
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}
