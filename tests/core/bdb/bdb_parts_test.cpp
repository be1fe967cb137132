// Databases kept as parts: the check that decides between keeping,
// rebuilding and reopening them, and the rename that moves rebuilt parts
// over the live ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "bdb_helpers.h"
#include "fixture.h"
#include "qlib_bdb.h"
#include "qlib_err.h"

using bdbtest::Inode;
using bdbtest::SetMtime;

namespace
{

// Each part lives at this prefix plus one suffix, for example "/tmp/.db.parts.a". The case lambdas
// below spell these full paths out literally, so a new prefix or suffix must be copied into them
// too.
const char kPrefix[] = "/tmp/.db.parts";
const char *const kSuffixes[] = {".a", ".b"};
// This file's mtime stands for the state of the source. SetUp sets it to 1600000000, the same sync
// time WritePart stores, so an untouched fixture checks as current.
const char kSource[] = "/tmp/parts.source";

// Writes a part with enough records to pass the size check.
void WritePart(const std::string &path)
{
    // ASSERT_* inside a void helper returns only from the helper, so the calling test goes on
    // after a failure here.
    PQLIBBDB pDb = bdbtest::Open(path);
    ASSERT_NE(pDb, nullptr);
    // 200 records with 100-byte values hold about 20000 bytes of data. That is far above the 100
    // bytes the "too small" case truncates a part to.
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(bdbtest::Set(pDb, "key" + std::to_string(i), std::string(100, 'v')), 0);
    }
    // Clearing the mark makes each part start unmarked; DeprecatedMarkAsksForAReopen sets it to 1
    // on purpose.
    ASSERT_EQ(QLIBCBdbDeprecatedSet(pDb, 0), 0);
    // This equals kSource's mtime. Moving that mtime one second, to 1600000001, makes the two
    // differ and turns the verdict into a rebuild.
    ASSERT_EQ(QLIBCBdbConfSyncTimeSet(pDb, 1600000000), 0);
    ASSERT_EQ(QLIBCBdbClose(pDb), 0);
}

class BdbParts : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Removing first keeps a file left by an earlier case or run, whether truncated or renamed
        // over, from being reused.
        for (const char *suffix : kSuffixes) {
            unlink((std::string(kPrefix) + suffix).c_str());
            WritePart(std::string(kPrefix) + suffix);
        }
        fixture::WriteFile(kSource, "source\n");
        SetMtime(kSource, 1600000000);
        // Handles are opened only after every file is written, so each handle refers to the file
        // now at its path. A later unlink or rename can then be told apart from it.
        Open();
    }
    void TearDown() override { Close(); }
    void Open()
    {
        for (int i = 0; i < 2; ++i) {
            rgpPart[i] = bdbtest::Open(std::string(kPrefix) + kSuffixes[i], O_RDWR);
        }
    }
    void Close()
    {
        // The slot is taken by reference and reset to nullptr. A second Close then finds nothing
        // to close, which happens when the verdict loop has called TearDown and gtest calls it
        // again at the end.
        for (PQLIBBDB &p : rgpPart) {
            if (p) {
                QLIBCBdbClose(p);
                p = nullptr;
            }
        }
    }
    int Check()
    {
        // This is a single source entry, tied to the first part's handle. The counts below must
        // match the arrays: 2 for rgpPart and kSuffixes, and 1 for this entry.
        const QLIBBDBSOURCE source = {kSource, rgpPart[0]};
        return QLIBCBdbPartsCheck(kPrefix, kSuffixes, rgpPart, 2, &source, 1);
    }
    // Zero-initialised, so a Close before any Open sees only null slots.
    PQLIBBDB rgpPart[2] = {};
};

} // namespace

TEST_F(BdbParts, CheckTellsKeepRebuildOrReopen)
{
    const struct {
        const char *what;
        std::function<void()> change;
        int verdict;
        int code; // for -1
    } cases[] = {
        {"parts match their source", [] {}, QLIB_BDB_PARTS_CURRENT, 0},
        {"a part is missing", [] { unlink("/tmp/.db.parts.b"); }, QLIB_BDB_PARTS_REBUILD, 0},
        {"a part is too small to hold records", [] { ASSERT_EQ(truncate("/tmp/.db.parts.b", 100), 0); },
         QLIB_BDB_PARTS_REBUILD, 0},
        {"the source changed", [] { SetMtime(kSource, 1600000001); }, QLIB_BDB_PARTS_REBUILD, 0},
        {"another process renamed a rebuilt part over it",
         [] {
             // The part is written under another name and then renamed. The path gets a complete
             // new file while rgpPart[0] stays open on the old one, so the check asks for a
             // reopen, not a rebuild.
             WritePart("/tmp/.db.parts.new");
             ASSERT_EQ(rename("/tmp/.db.parts.new", "/tmp/.db.parts.a"), 0);
         },
         QLIB_BDB_PARTS_REOPEN, 0},
        {"the source is gone", [] { unlink(kSource); }, -1, ERR_NO_DEVICE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from freshly written parts and handles, because an unlink, truncate or
        // rename from the last case would otherwise carry over.
        TearDown();
        SetUp();
        c.change();
        // Clearing the code means the ERR_NO_DEVICE compared below comes from this Check and not
        // from an earlier call.
        QLIBCErrSetCode(0);
        EXPECT_EQ(Check(), c.verdict);
        // Only -1 verdicts carry an error code; the other rows leave the code field at 0.
        if (c.verdict < 0) {
            EXPECT_EQ(QLIBCErrGet(), c.code);
        }
    }
}

TEST_F(BdbParts, DeprecatedMarkAsksForAReopen)
{
    // Only the open handle is marked; the file at the path is the same one.
    ASSERT_EQ(QLIBCBdbDeprecatedSet(rgpPart[1], 1), 0);
    EXPECT_EQ(Check(), QLIB_BDB_PARTS_REOPEN);
    // A result of 0 here shows that the reopen verdict came from the mark and not from a replaced
    // file.
    EXPECT_EQ(QLIBCBdbIsReplaced(rgpPart[1], "/tmp/.db.parts.b"), 0) << "marked, but still the file at its path";
}

TEST_F(BdbParts, RenameMovesEveryPartAndStopsAtTheFirstFailure)
{
    // The temp prefix is the live prefix, a dot, and the process id; pid 4242 gives
    // "/tmp/.db.parts.4242".
    const std::string tmp = QLIBCBdbTempPrefix(kPrefix);
    EXPECT_EQ(tmp, std::string(kPrefix) + "." + std::to_string(getpid()));
    WritePart(tmp + ".a");
    WritePart(tmp + ".b");
    // The inode is taken before the rename. An equal inode at the live path afterwards shows the
    // file was moved, not copied.
    ino_t inoA = Inode(tmp + ".a");
    ASSERT_EQ(QLIBCBdbPartsRename(tmp.c_str(), kPrefix, kSuffixes, 2), 0);
    EXPECT_EQ(Inode("/tmp/.db.parts.a"), inoA);
    // The handle opened in SetUp still refers to the old file, so it now reports that it was
    // replaced.
    EXPECT_EQ(QLIBCBdbIsReplaced(rgpPart[0], "/tmp/.db.parts.a"), 1);

    // Only the second part left behind: the first rename fails and nothing moves.
    WritePart(tmp + ".b");
    // This is the live second part, which the failed call must leave in place.
    ino_t inoB = Inode("/tmp/.db.parts.b");
    QLIBCErrSetCode(0);
    // The first suffix is tried first. With tmp.a absent that rename fails, and the call returns
    // before it tries the second suffix.
    EXPECT_EQ(QLIBCBdbPartsRename(tmp.c_str(), kPrefix, kSuffixes, 2), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_RENAME);
    EXPECT_EQ(Inode("/tmp/.db.parts.b"), inoB);
    EXPECT_TRUE(fixture::SyslogHas("rename(" + tmp + ".a, /tmp/.db.parts.a) = (-1)/No such file or directory"));

    // Removal goes through every suffix even though tmp.a is missing; Inode giving 0 shows that
    // tmp.b is gone.
    QLIBCBdbPartsRemove(tmp.c_str(), kSuffixes, 2);
    EXPECT_EQ(Inode(tmp + ".b"), 0u);
}
