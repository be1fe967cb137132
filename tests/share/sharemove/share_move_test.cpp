// Share data move steps, the move aside into "@tmp", guarded folder removal
// and destination folders, on real tmpfs volumes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

#include "fixture.h"
#include "fixture_shareset.h"
#include "qlib_err.h"
#include "qorv_sharemove.h"

namespace
{

// Each test lays out the two volumes again, so files left by one test do not reach the next.
void TwoVolumes()
{
    fixture::LayOutShareVolumes("", {{"/volume1"}, {"/volume2"}});
}

// lstat gives the mode of a link itself, not of its target; the mask keeps the permission, setuid,
// setgid and sticky bits.
mode_t ModeOf(const std::string &path)
{
    struct stat st {
    };
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A missing path counts as not a link, because lstat fails for it.
bool IsLink(const std::string &path)
{
    struct stat st {
    };
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST(ShareRemoveDir, KeepsWhatIsNotAShareFolder)
{
    TwoVolumes();
    fixture::WriteFile("/volume1/photo/a.jpg", "x");
    fixture::WriteFile("/etc/keep.conf", "x");
    // Each case gives the path, the type passed as the second argument, the expected result and
    // the expected error code; a code of 0 means the code is not checked.
    const struct {
        const char *path;
        int type;
        int expected;
        int err;
    } cases[] = {
        {"/volume1/photo", 1, 1, 0},        // keep bit
        {"/tmp/elsewhere", 0, 1, 0},        // not under a volume
        {"/volume1/missing", 0, 1, 0},      // nothing there
        {"/volume1/../etc", 0, -1, 0x0D00}, // climbs out of the volume
        {"/volume1", 0, -1, 0x0D00},        // the volume itself
        {"/volume1//photo", 0, -1, 0x0D00}, {"/volume1/./photo", 0, -1, 0x0D00},
        {nullptr, 0, -1, 0x0D00},           {"/volume1/photo", -1, -1, 0x0D00},
    };
    for (const auto &c : cases) {
        // The code is cleared before each call, so a code that is checked comes from this call
        // alone.
        QLIBCErrSetCode(0);
        EXPECT_EQ(SHAREIRemoveDir(c.path, c.type), c.expected) << (c.path ? c.path : "null");
        if (c.err) {
            EXPECT_EQ(QLIBCErrGet(), c.err) << (c.path ? c.path : "null");
        }
    }
    // None of the cases removed anything, even those that returned 1.
    EXPECT_TRUE(fixture::Exists("/volume1/photo/a.jpg"));
    EXPECT_TRUE(fixture::Exists("/etc/keep.conf"));
    // With type 0, a real folder under a volume is removed and the call still returns 1, the same
    // result as for a kept or missing folder.
    EXPECT_EQ(SHAREIRemoveDir("/volume1/photo", 0), 1);
    EXPECT_FALSE(fixture::Exists("/volume1/photo"));
}

TEST(ShareSetDestFolder, KeepEmptyAndRefuse)
{
    TwoVolumes();
    fixture::WriteFile("/volume1/dest/old.txt", "old");
    // With 1 as the second argument an existing folder keeps its content; with 0 (below) it is
    // emptied and its mode includes the bits asked for.
    EXPECT_EQ(QORVShareSetDestFolder("/volume1/dest", 1, 0700), 0);
    EXPECT_TRUE(fixture::Exists("/volume1/dest/old.txt")) << "kept with its content";

    EXPECT_EQ(QORVShareSetDestFolder("/volume1/dest", 0, 0700), 0);
    EXPECT_FALSE(fixture::Exists("/volume1/dest/old.txt")) << "emptied";
    EXPECT_EQ(ModeOf("/volume1/dest") & 0700, 0700u);

    fixture::WriteFile("/volume1/file", "x");
    // A regular file at the path is refused with 0x3C00 instead of being replaced.
    EXPECT_EQ(QORVShareSetDestFolder("/volume1/file", 1, 0777), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x3C00);

    // A link is never taken for the folder it points at.
    fixture::WriteFile("/tmp/outside/data", "x");
    // The link points outside the volume; the call must replace the link with a real folder and
    // leave the linked data in place.
    ASSERT_EQ(symlink("/tmp/outside", "/volume1/linked"), 0);
    EXPECT_EQ(QORVShareSetDestFolder("/volume1/linked", 1, 0777), 0);
    EXPECT_FALSE(IsLink("/volume1/linked"));
    EXPECT_TRUE(fixture::Exists("/tmp/outside/data"));

    // An empty path and a path that climbs out of the volume with ".." are both refused with
    // 0x0D00.
    EXPECT_EQ(QORVShareSetDestFolder("", 1, 0777), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    EXPECT_EQ(QORVShareSetDestFolder("/volume1/../tmp", 0, 0777), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

TEST(ShareMove2Tmp, RenamesAsideWithTheTime)
{
    TwoVolumes();
    fixture::WriteFile("/volume1/photo/sub/a.jpg", "jpeg");
    char szBuf[4096] = {};
    time_t before = time(nullptr);
    // The folder is renamed to "<volume>/@tmp/<name>.<seconds>" on its own volume, and that name
    // is written to szBuf.
    ASSERT_EQ(QORVShareMove2Tmp("/volume1/photo", szBuf, sizeof(szBuf)), 0);
    std::string aside(szBuf);
    // rfind with position 0 only matches at the start, so this checks that the name begins with
    // the prefix.
    ASSERT_EQ(aside.rfind("/volume1/@tmp/photo.", 0), 0u) << aside;
    // The stamp is read after the prefix; it cannot be earlier than the time taken before the
    // call.
    long stamp = std::stol(aside.substr(strlen("/volume1/@tmp/photo.")));
    EXPECT_GE(stamp, before);
    EXPECT_EQ(fixture::ReadFile(aside + "/sub/a.jpg"), "jpeg");
    EXPECT_FALSE(fixture::Exists("/volume1/photo"));
}

// The caller removes the folder by the name it gets back, so a name that
// does not fit is an error before anything moves, never a cut name (which
// would be another folder's).
TEST(ShareMove2Tmp, ABufferTooSmallForTheNewNameMovesNothing)
{
    TwoVolumes();
    fixture::WriteFile("/volume1/video/clip.mp4", "mp4");
    // Ten bytes cannot hold "/volume1/@tmp/video." and its stamp.
    char szSmall[10] = "x";
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVShareMove2Tmp("/volume1/video", szSmall, sizeof(szSmall)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_EQ(fixture::ReadFile("/volume1/video/clip.mp4"), "mp4") << "the folder stays where it was";
    // sizeof counts the literal's terminating zero, and the 20 extra bytes leave room for the 19
    // digits of any 64-bit time and a sign.
    char szFits[sizeof("/volume1/@tmp/video.") + 20] = {};
    ASSERT_EQ(QORVShareMove2Tmp("/volume1/video", szFits, sizeof(szFits)), 0);
    EXPECT_EQ(fixture::ReadFile(std::string(szFits) + "/clip.mp4"), "mp4");
}

TEST(ShareMove2Tmp, TmpLinkIsReplacedNotFollowed)
{
    TwoVolumes();
    fixture::MakeDirs("/tmp/outside");
    // With "@tmp" a link to a folder outside the volume, following it would move the share out of
    // the volume.
    ASSERT_EQ(symlink("/tmp/outside", "/volume1/@tmp"), 0);
    fixture::MakeDirs("/volume1/music");
    char szBuf[4096] = {};
    ASSERT_EQ(QORVShareMove2Tmp("/volume1/music", szBuf, sizeof(szBuf)), 0);
    EXPECT_FALSE(IsLink("/volume1/@tmp"));
    EXPECT_TRUE(fixture::Exists(szBuf));
    EXPECT_EQ(std::string(szBuf).rfind("/volume1/@tmp/music.", 0), 0u);
}

TEST(ShareMove2Tmp, RefusedPaths)
{
    TwoVolumes();
    char szBuf[64];
    const struct {
        const char *path;
        int err;
    } cases[] = {{"/tmp/x", 0x9A00}, {"/volume1", 0x0D00}, {"/volume1/../etc", 0x0D00}, {nullptr, 0x0D00}};
    for (const auto &c : cases) {
        EXPECT_EQ(QORVShareMove2Tmp(c.path, szBuf, sizeof(szBuf)), -1);
        EXPECT_EQ(QLIBCErrGet(), c.err);
    }
    // A buffer size of -1 is refused with 0x0D00 before anything moves.
    EXPECT_EQ(QORVShareMove2Tmp("/volume1/x", szBuf, -1), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

TEST(ShareMove, FromTmpRenamesIntoPlaceAndRemovesTheSource)
{
    TwoVolumes();
    fixture::WriteFile("/volume1/video/a.mkv", "old");
    fixture::WriteFile("/volume2/@tmp/video/a.mkv", "copied");
    // The copy already in "/volume2/@tmp/video" is renamed to the destination, which gets mode
    // 0777, and the source folder is removed.
    ASSERT_EQ(QORVShareMove("/volume1/video", "/volume2/video", QORV_SHARE_MOVE_FROM_TMP, nullptr), 0);
    EXPECT_EQ(fixture::ReadFile("/volume2/video/a.mkv"), "copied");
    EXPECT_EQ(ModeOf("/volume2/video"), 0777u);
    EXPECT_FALSE(fixture::Exists("/volume1/video"));
    EXPECT_FALSE(fixture::Exists("/volume2/@tmp/video"));
    // The ACL tool runs exactly once, with "-copy", the source and the destination, so the new
    // folder takes the source's ACL.
    auto calls = fixture::ToolCalls("/usr/qorv/bin/qorvacltool");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"-copy", "/volume1/video", "/volume2/video"}));
}

TEST(ShareMove, FromTmpOntoTheSamePathRemovesNothingAfter)
{
    TwoVolumes();
    fixture::WriteFile("/volume2/video/stale", "x");
    fixture::WriteFile("/volume2/@tmp/video/new", "y");
    // Source and destination are the same path: the old content is replaced by the "@tmp" copy,
    // and the source must not be removed afterwards, since that path now holds the new data.
    ASSERT_EQ(QORVShareMove("/volume2/video", "/volume2/video", QORV_SHARE_MOVE_FROM_TMP, nullptr), 0);
    EXPECT_FALSE(fixture::Exists("/volume2/video/stale"));
    EXPECT_EQ(fixture::ReadFile("/volume2/video/new"), "y");
}

TEST(ShareMove, DatabaseFolderIsPrivateWithoutAcl)
{
    TwoVolumes();
    fixture::MakeDirs("/volume1/@database/mysql");
    fixture::WriteFile("/volume2/@tmp/mysql/ibdata", "db");
    // A folder under "@database" gets mode 0700, as does "@database" itself, and no ACL is copied.
    ASSERT_EQ(QORVShareMove("/volume1/@database/mysql", "/volume2/@database/mysql", QORV_SHARE_MOVE_FROM_TMP, nullptr),
              0);
    EXPECT_EQ(ModeOf("/volume2/@database"), 0700u);
    EXPECT_EQ(ModeOf("/volume2/@database/mysql"), 0700u);
    EXPECT_EQ(fixture::ReadFile("/volume2/@database/mysql/ibdata"), "db");
    EXPECT_TRUE(fixture::ToolCalls("/usr/qorv/bin/qorvacltool").empty());
}

TEST(ShareMove, FromTmpWithoutCopyTargetFails)
{
    TwoVolumes();
    fixture::WriteFile("/volume1/video/a", "keep");
    // With no "@tmp" copy to put in place, the step fails with 0x3A00 before the source is
    // touched.
    EXPECT_EQ(QORVShareMove("/volume1/video", "/volume2/video", QORV_SHARE_MOVE_FROM_TMP, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x3A00);
    EXPECT_EQ(fixture::ReadFile("/volume1/video/a"), "keep") << "the source stays the only copy";
}

TEST(ShareMove, CleanRemovesTheCopyTargetAndOnlyALink)
{
    TwoVolumes();
    fixture::WriteFile("/volume2/@tmp/video/a", "x");
    // Cleaning needs no source: it removes "@tmp/<name>" on the destination's volume.
    EXPECT_EQ(QORVShareMove(nullptr, "/volume2/video", QORV_SHARE_MOVE_CLEAN, nullptr), 0);
    EXPECT_FALSE(fixture::Exists("/volume2/@tmp/video"));

    fixture::WriteFile("/tmp/outside/keep", "x");
    // When that entry is a link, only the link goes; the folder it points at and its files stay.
    ASSERT_EQ(symlink("/tmp/outside", "/volume2/@tmp/video"), 0);
    EXPECT_EQ(QORVShareMove(nullptr, "/volume2/video", QORV_SHARE_MOVE_CLEAN, nullptr), 0);
    EXPECT_FALSE(IsLink("/volume2/@tmp/video"));
    EXPECT_TRUE(fixture::Exists("/tmp/outside/keep"));
}

TEST(ShareMove, RefusedBeforeAnythingRuns)
{
    TwoVolumes();
    fixture::WriteFile("/volume1/video/a", "keep");
    const struct {
        const char *src;
        const char *dest;
        int step;
    } cases[] = {
        {"/volume1/video", "/volume2/../etc", QORV_SHARE_MOVE_TO_TMP},
        {"/volume1/video", "/volume2", QORV_SHARE_MOVE_FROM_TMP},
        {"/volume1/../etc", "/volume2/video", QORV_SHARE_MOVE_FROM_TMP},
        {"/volume1/video", "/tmp/video", QORV_SHARE_MOVE_DIRECT},
        {nullptr, "/volume2/video", QORV_SHARE_MOVE_TO_TMP},
    };
    // Every case is refused with 0x0D00; the checks after the loop show the source was kept and no
    // "@tmp" was made on the destination.
    for (const auto &c : cases) {
        EXPECT_EQ(QORVShareMove(c.src, c.dest, c.step, nullptr), -1) << c.dest;
        EXPECT_EQ(QLIBCErrGet(), 0x0D00) << c.dest;
    }
    EXPECT_EQ(fixture::ReadFile("/volume1/video/a"), "keep");
    EXPECT_FALSE(fixture::Exists("/volume2/@tmp"));
    QLIBCErrSetCode(0);
    // A step number outside the known steps fails without setting an error code.
    EXPECT_EQ(QORVShareMove("/volume1/video", "/volume2/video", 5, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0) << "an unknown step sets no code";
}

TEST(ShareMove, ToTmpChecksTheVolume)
{
    fixture::LayOutShareVolumes("", {{"/volume1"}, {"/volume2", 16, true}});
    fixture::WriteFile("/volume1/video/a", "keep");
    // A destination on volume2, laid out here with extra options, is refused with 0x8400; one on
    // volume3, which is not laid out, gives 0x8300.
    EXPECT_EQ(QORVShareMove("/volume1/video", "/volume2/video", QORV_SHARE_MOVE_TO_TMP, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x8400);
    EXPECT_EQ(QORVShareMove("/volume1/video", "/volume3/video", QORV_SHARE_MOVE_TO_TMP, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x8300);
}

TEST(ShareMove, AcrossVolumesThroughTmp)
{
    TwoVolumes();
    fixture::WriteFile("/volume1/video/sub/a.mkv", "movie");
    // TO_TMP copies into "@tmp" on the destination volume and keeps the source; FROM_TMP then puts
    // the copy in place and removes the source.
    ASSERT_EQ(QORVShareMove("/volume1/video", "/volume2/video", QORV_SHARE_MOVE_TO_TMP, nullptr), 0);
    EXPECT_EQ(fixture::ReadFile("/volume2/@tmp/video/sub/a.mkv"), "movie");
    EXPECT_EQ(fixture::ReadFile("/volume1/video/sub/a.mkv"), "movie") << "both copies stand between the steps";
    ASSERT_EQ(QORVShareMove("/volume1/video", "/volume2/video", QORV_SHARE_MOVE_FROM_TMP, nullptr), 0);
    EXPECT_EQ(fixture::ReadFile("/volume2/video/sub/a.mkv"), "movie");
    EXPECT_FALSE(fixture::Exists("/volume1/video"));

    fixture::WriteFile("/volume1/music/b.mp3", "song");
    // ALL runs both steps in one call, so neither the source nor the "@tmp" copy remains.
    ASSERT_EQ(QORVShareMove("/volume1/music", "/volume2/music", QORV_SHARE_MOVE_ALL, nullptr), 0);
    EXPECT_EQ(fixture::ReadFile("/volume2/music/b.mp3"), "song");
    EXPECT_FALSE(fixture::Exists("/volume1/music"));
    EXPECT_FALSE(fixture::Exists("/volume2/@tmp/music"));

    fixture::WriteFile("/volume1/photo/c.jpg", "pic");
    // DIRECT copies straight to the destination without passing through "@tmp".
    ASSERT_EQ(QORVShareMove("/volume1/photo", "/volume2/photo", QORV_SHARE_MOVE_DIRECT, nullptr), 0);
    EXPECT_EQ(fixture::ReadFile("/volume2/photo/c.jpg"), "pic");
    EXPECT_FALSE(fixture::Exists("/volume1/photo"));
    EXPECT_FALSE(fixture::Exists("/volume2/@tmp/photo"));
}

TEST(ShareMove, ACopyThatDoesNotFitKeepsTheSource)
{
    fixture::LayOutShareVolumes("", {{"/volume1", 16}, {"/volume2", 1}});
    // The 3 << 20 = 3145728-byte file is written to a source volume laid out with 16, while the
    // destination was laid out with 1.
    fixture::WriteFile("/volume1/video/big", std::string(3 << 20, 'v'));
    EXPECT_EQ(QORVShareMove("/volume1/video", "/volume2/video", QORV_SHARE_MOVE_ALL, nullptr), -1);
    // The failed copy gives 0x3B00, the source stays whole, and the partial copy in "@tmp" is
    // removed.
    EXPECT_EQ(QLIBCErrGet(), 0x3B00);
    EXPECT_EQ(fixture::ReadFile("/volume1/video/big").size(), size_t(3 << 20));
    EXPECT_FALSE(fixture::Exists("/volume2/@tmp/video")) << "the partial copy is removed";
}

// A direct move that does not fit takes its partial copy off the target
// volume, which has all its room again; a destination folder that was
// there before keeps what it held.
TEST(ShareMove, ADirectCopyThatDoesNotFitLeavesNoPartialCopy)
{
    fixture::LayOutShareVolumes("", {{"/volume1", 16}, {"/volume2", 2}});
    fixture::WriteFile("/volume1/video/a-small", "first");
    fixture::WriteFile("/volume1/video/big", std::string(3 << 20, 'v'));
    // The free blocks counted before and after show that no part of the failed copy stays on
    // volume2.
    struct statvfs before;
    ASSERT_EQ(statvfs("/volume2", &before), 0);
    EXPECT_EQ(QORVShareMove("/volume1/video", "/volume2/video", QORV_SHARE_MOVE_DIRECT, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x3B00);
    EXPECT_EQ(fixture::ReadFile("/volume1/video/big").size(), size_t(3 << 20)) << "the source is whole";
    EXPECT_EQ(fixture::ReadFile("/volume1/video/a-small"), "first");
    EXPECT_FALSE(fixture::Exists("/volume2/video")) << "the partial copy is removed";
    struct statvfs after;
    ASSERT_EQ(statvfs("/volume2", &after), 0);
    EXPECT_EQ(after.f_bfree, before.f_bfree) << "the target volume has its room again";

    // A destination folder that was there before the move keeps its files when the copy fails.
    fixture::WriteFile("/volume2/video/old", "kept");
    EXPECT_EQ(QORVShareMove("/volume1/video", "/volume2/video", QORV_SHARE_MOVE_DIRECT, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x3B00);
    EXPECT_EQ(fixture::ReadFile("/volume2/video/old"), "kept") << "a folder that was there is not removed";
    EXPECT_EQ(fixture::ReadFile("/volume1/video/big").size(), size_t(3 << 20));
}

TEST(ShareMovePathParts, VolumeAndName)
{
    char szBuf[64];
    // The volume part is the first path component; a bare volume path has no share part and fails.
    ASSERT_EQ(ShareMoveVolPathGet("/volume2/video", szBuf, sizeof(szBuf)), 0);
    EXPECT_STREQ(szBuf, "/volume2");
    EXPECT_EQ(ShareMoveVolPathGet("/volume2", szBuf, sizeof(szBuf)), -1);
    // The name is the last path component, even below "@database"; a path with no "/" fails, and
    // so does null.
    ASSERT_EQ(ShareMoveNameGet("/volume2/@database/mysql", szBuf, sizeof(szBuf)), 0);
    EXPECT_STREQ(szBuf, "mysql");
    EXPECT_EQ(ShareMoveNameGet("video", szBuf, sizeof(szBuf)), -1);
    EXPECT_EQ(ShareMoveNameGet(nullptr, szBuf, sizeof(szBuf)), -1);
}

} // namespace
