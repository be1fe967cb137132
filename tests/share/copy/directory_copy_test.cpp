// The folder copy: what the walk carries and passes over, merging, moves
// that must keep an incomplete source, and destinations it refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fixture.h"
#include "fixture_copy.h"
#include "platform.h"
#include "qlib_err.h"
#include "qorv_copy.h"
#include "qorv_ea.h"

namespace
{

// Every test starts here: two ext4 volumes, a tmpfs at the USB path that is marked as FAT, and
// fakes for the ACL and index tools.
void MountVolumes()
{
    fixture::Mount("ext4", "/volume1", "", "", 32);
    fixture::Mount("ext4", "/volume2", "", "", 32);
    fixture::Mount("tmpfs", "/volumeUSB1/usbshare");
    fixture::MarkFat("/volumeUSB1/usbshare");
    fixture::FakeTool(QORV_ACL_TOOL);
    fixture::FakeTool(QORV_INDEX_TOOL);
}

// The tree gives a file with a non-default mode, files one and two levels down, and an @eaDir
// stream beside the top file and beside sub/b.txt, so a copy can be checked for depth and for
// streams.
void Tree(const std::string &root)
{
    fixture::WriteFile(root + "/a.txt", "a", 0600);
    fixture::WriteFile(root + "/sub/b.txt", "b");
    fixture::WriteFile(root + "/sub/deeper/c.txt", "c");
    fixture::WriteFile(root + "/@eaDir/a.txt@QorvEAStream", "stream of a");
    fixture::WriteFile(root + "/sub/@eaDir/b.txt@QorvEAStream", "stream of b");
    ASSERT_EQ(chmod((root + "/sub").c_str(), 0750), 0);
    // utimensat takes the access time first and the modification time second, so the 1300000000
    // expected later as st_mtime comes from the second entry.
    struct timespec ts[2] = {{1200000000, 0}, {1300000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root + "/sub").c_str(), ts, 0), 0);
}

// The checks after the copy cover the folder's own attributes (mode, modification time, owner, SMB
// system bit) and the @eaDir stream files at two depths, and confirm that a plain copy leaves the
// source in place.
TEST(DirectoryCopy, CopiesTheTreeWithStreamsAndFolderAttributes)
{
    MountVolumes();
    Tree("/volume1/share/t");
    fixture::SetSmbBits("/volume1/share/t/sub", PLAT_SMB_SYSTEM);
    // The destination's parent folder, /volume2/share, is not created yet, so this call must fail;
    // the next call succeeds once it exists, which shows the copy makes only the last level.
    ASSERT_EQ(QORVCopyFileCopyDirectory("/volume1/share/t", "/volume2/share/t", nullptr), -1)
        << "the destination's folder does not exist";
    fixture::MakeDirs("/volume2/share");
    ASSERT_EQ(QORVCopyFileCopyDirectory("/volume1/share/t", "/volume2/share/t", nullptr), 0)
        << std::hex << QLIBCErrGet();
    struct stat st;
    ASSERT_EQ(stat("/volume2/share/t/sub", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(st.st_mtime, 1300000000);
    // The folder gets uid 1024 and not the source's owner, because no option asks to keep the
    // owner.
    EXPECT_EQ(st.st_uid, 1024u);
    EXPECT_EQ(fixture::SmbBits("/volume2/share/t/sub") & PLAT_SMB_SYSTEM, PLAT_SMB_SYSTEM);
    EXPECT_EQ(fixture::ReadFile("/volume2/share/t/sub/deeper/c.txt"), "c");
    EXPECT_EQ(fixture::ReadFile("/volume2/share/t/@eaDir/a.txt@QorvEAStream"), "stream of a");
    EXPECT_EQ(fixture::ReadFile("/volume2/share/t/sub/@eaDir/b.txt@QorvEAStream"), "stream of b");
    EXPECT_TRUE(fixture::Exists("/volume1/share/t/sub/b.txt"));
}

// Only the regular file f should arrive; the "._" companion, the @tmp folder, the symlink and the
// fifo are all passed over.
TEST(DirectoryCopy, SkipsCompanionFilesHiddenFoldersLinksAndSpecialFiles)
{
    MountVolumes();
    fixture::WriteFile("/volume1/s/t/f", "f");
    fixture::WriteFile("/volume1/s/t/._x", "stray");
    fixture::WriteFile("/volume1/s/t/@tmp/junk", "junk");
    // The link points outside the volume; the walk must neither copy it nor follow it.
    ASSERT_EQ(symlink("/etc", "/volume1/s/t/link"), 0);
    ASSERT_EQ(mkfifo("/volume1/s/t/fifo", 0600), 0);
    fixture::MakeDirs("/volume2/d");
    ASSERT_EQ(QORVCopyFileCopyDirectory("/volume1/s/t", "/volume2/d/t", nullptr), 0);
    EXPECT_TRUE(fixture::Exists("/volume2/d/t/f"));
    EXPECT_FALSE(fixture::Exists("/volume2/d/t/._x"));
    EXPECT_FALSE(fixture::Exists("/volume2/d/t/@tmp"));
    struct stat st;
    // lstat is used so that a link at the destination would be found rather than followed.
    EXPECT_NE(lstat("/volume2/d/t/link", &st), 0);
    EXPECT_NE(lstat("/volume2/d/t/fifo", &st), 0);
    // A move cannot carry them: the source folder stays, with them in it,
    // and the move reports failure so that nobody removes it.
    QORVCOPYOPTION opt = {};
    opt.blMove = 1;
    ASSERT_EQ(QORVCopyFileCopyDirectory("/volume1/s/t", "/volume2/d/t2", &opt), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_COPY);
    EXPECT_TRUE(fixture::Exists("/volume2/d/t2/f"));
    EXPECT_FALSE(fixture::Exists("/volume1/s/t/f"));
    EXPECT_EQ(lstat("/volume1/s/t/link", &st), 0);
    EXPECT_TRUE(fixture::Exists("/volume1/s/t/._x"));
}

// With overwrite on, a folder in the place of file 2 makes exactly that entry fail; the pass runs
// once going on after the error and once stopping on it.
TEST(DirectoryCopy, FailingEntryEndsWithFailureButTheRestIsCopied)
{
    MountVolumes();
    fixture::WriteFile("/volume1/s/t/1", "1");
    fixture::WriteFile("/volume1/s/t/2", "2");
    fixture::WriteFile("/volume1/s/t/3", "3");
    fixture::MakeDirs("/volume2/d/t/2"); // a folder where file 2 must go
    for (int stop = 0; stop <= 1; ++stop) {
        SCOPED_TRACE(stop ? "stop on error" : "go on");
        // The outputs of the previous pass are removed so the Exists checks reflect this pass
        // only; the blocking folder 2 stays.
        fixture::RemoveTree("/volume2/d/t/1");
        fixture::RemoveTree("/volume2/d/t/3");
        QORVCOPYOPTION opt = {};
        opt.iOverwrite = 1;
        opt.blStopOnError = stop;
        // A static counter, because the callback is a captureless lambda that converts to a plain
        // function pointer and so cannot reach locals.
        static int s_errors;
        s_errors = 0;
        opt.pfnError = [](const char *, int) {
            ++s_errors;
            return 0;
        };
        EXPECT_EQ(QORVCopyFileCopyDirectory("/volume1/s/t", "/volume2/d/t", &opt), -1);
        // Both modes report the single failing entry to the error callback exactly once.
        EXPECT_EQ(s_errors, 1);
        if (!stop) {
            // Going on folds the failure into the general ERR_COPY and still copies 1 and 3, while
            // stopping keeps the specific ERR_COPY_IS_DIR code.
            EXPECT_EQ(QLIBCErrGet(), ERR_COPY);
            EXPECT_TRUE(fixture::Exists("/volume2/d/t/1"));
            EXPECT_TRUE(fixture::Exists("/volume2/d/t/3"));
        } else {
            EXPECT_EQ(QLIBCErrGet(), ERR_COPY_IS_DIR);
        }
    }
    // A move that failed on an entry keeps that entry and its folder.
    QORVCOPYOPTION opt = {};
    opt.iOverwrite = 1;
    opt.blMove = 1;
    EXPECT_EQ(QORVCopyFileCopyDirectory("/volume1/s/t", "/volume2/d/t", &opt), -1);
    EXPECT_EQ(fixture::ReadFile("/volume1/s/t/2"), "2");
    // File 1 could be moved, so it is gone from the source while 2 stays.
    EXPECT_FALSE(fixture::Exists("/volume1/s/t/1"));
}

TEST(DirectoryCopy, RefusesADestinationInsideTheSource)
{
    MountVolumes();
    fixture::WriteFile("/volume1/s/t/f", "f");
    // The destination lies inside the source, so copying would walk into its own output; this is
    // refused as a bad parameter.
    EXPECT_EQ(QORVCopyFileCopyDirectory("/volume1/s/t", "/volume1/s/t/inner", nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QORVCopyFileCopyDirectory("/volume1/s/t", "/volume1/s/t", nullptr), -1);
    ASSERT_EQ(symlink("/volume1/s/t", "/volume1/s/alias"), 0);
    // The alias resolves into the source, so the check has to see through the link and not just
    // compare the strings.
    EXPECT_EQ(QORVCopyFileCopyDirectory("/volume1/s/t", "/volume1/s/alias/inner", nullptr), -1);
    // None of the refused calls has created anything inside the source.
    EXPECT_FALSE(fixture::Exists("/volume1/s/t/inner"));
    // A sibling whose name only begins like the source is fine.
    EXPECT_EQ(QORVCopyFileCopyDirectory("/volume1/s/t", "/volume1/s/t2", nullptr), 0);
}

TEST(DirectoryCopy, MergeKeepsExistingFilesAndAMoveKeepsItsSource)
{
    MountVolumes();
    fixture::WriteFile("/volume1/s/t/f", "new");
    fixture::WriteFile("/volume1/s/t/g", "g");
    fixture::WriteFile("/volume2/d/t/f", "old");
    QORVCOPYOPTION opt = {};
    opt.blMove = 1;
    // Without overwrite the existing f is kept, so the move cannot remove the source's f and
    // reports -1, while g is moved normally.
    EXPECT_EQ(QORVCopyFileCopyDirectory("/volume1/s/t", "/volume2/d/t", &opt), -1);
    EXPECT_EQ(fixture::ReadFile("/volume2/d/t/f"), "old");
    EXPECT_EQ(fixture::ReadFile("/volume2/d/t/g"), "g");
    EXPECT_EQ(fixture::ReadFile("/volume1/s/t/f"), "new");
    EXPECT_FALSE(fixture::Exists("/volume1/s/t/g"));
    // A destination that is a file.
    fixture::WriteFile("/volume2/d/file", "x");
    // A regular file as the destination folder is refused with ERR_NOT_DIR.
    EXPECT_EQ(QORVCopyFileCopyDirectory("/volume1/s/t", "/volume2/d/file", nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_DIR);
}

// Globals, because the captureless progress lambda cannot capture locals.
int64_t g_progressCalls = 0;
int64_t g_progressBytes = 0;

TEST(DirectoryCopy, MoveWithinOneVolumeRenamesTheTreeOnce)
{
    MountVolumes();
    Tree("/volume1/s/t");
    QORVCOPYOPTION opt = {};
    opt.blMove = 1;
    g_progressCalls = 0;
    opt.pfnProgress = [](int64_t cb, int64_t) {
        ++g_progressCalls;
        g_progressBytes = cb;
        return 0;
    };
    struct stat before;
    ASSERT_EQ(stat("/volume1/s/t/sub/b.txt", &before), 0);
    ASSERT_EQ(QORVCopyFileCopyDirectory("/volume1/s/t", "/volume1/s/moved", &opt), 0);
    // The rename on one volume is reported as a single progress step instead of one per file.
    EXPECT_EQ(g_progressCalls, 1);
    EXPECT_GT(g_progressBytes, 0);
    struct stat after;
    ASSERT_EQ(stat("/volume1/s/moved/sub/b.txt", &after), 0);
    // The same inode shows the file was renamed and not copied and then deleted.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_FALSE(fixture::Exists("/volume1/s/t"));
}

TEST(DirectoryCopy, MoveAcrossVolumesEmptiesTheSource)
{
    MountVolumes();
    Tree("/volume1/s/t");
    fixture::MakeDirs("/volume2/d");
    QORVCOPYOPTION opt = {};
    opt.blMove = 1;
    // Across volumes the move copies every entry, @eaDir streams included, and then removes the
    // whole source tree.
    ASSERT_EQ(QORVCopyFileCopyDirectory("/volume1/s/t", "/volume2/d/t", &opt), 0) << std::hex << QLIBCErrGet();
    EXPECT_FALSE(fixture::Exists("/volume1/s/t"));
    EXPECT_EQ(fixture::ReadFile("/volume2/d/t/sub/deeper/c.txt"), "c");
    EXPECT_EQ(fixture::ReadFile("/volume2/d/t/sub/@eaDir/b.txt@QorvEAStream"), "stream of b");
}

TEST(DirectoryCopy, CancelBetweenEntriesEndsWithSuccess)
{
    MountVolumes();
    Tree("/volume1/s/t");
    fixture::MakeDirs("/volume2/d");
    QORVCOPYOPTION opt = {};
    opt.blMove = 1;
    // The cancel callback answers yes at once, so no entry is copied; a cancel is not an error,
    // and the call returns 0 with the source whole.
    opt.pfnCancel = []() { return 1; };
    EXPECT_EQ(QORVCopyFileCopyDirectory("/volume1/s/t", "/volume2/d/t", &opt), 0);
    EXPECT_TRUE(fixture::Exists("/volume1/s/t/a.txt"));
    EXPECT_FALSE(fixture::Exists("/volume2/d/t/a.txt"));
}

TEST(DirectoryCopy, FatDestinationNamesAreFixedLevelByLevel)
{
    MountVolumes();
    fixture::WriteFile("/volume1/s/a|b/c:d/e?.txt", "e");
    // The resource companion in @eaDir has a ':' in its name, as its folder does.
    fixture::WriteFile("/volume1/s/a|b/@eaDir/c:d@QorvResource", "");
    ASSERT_EQ(QORVCopyFileCopyDirectory("/volume1/s/a|b", "/volumeUSB1/usbshare/a|b", nullptr), 0)
        << std::hex << QLIBCErrGet();
    // Each level is fixed on its own: "a|b" gives "a-b", "c:d" gives "c-d" and "e?.txt" gives
    // "e-.txt", the top name included.
    EXPECT_EQ(fixture::ReadFile("/volumeUSB1/usbshare/a-b/c-d/e-.txt"), "e");
    // A 4100-character component is longer than any name a Linux file system takes, so the copy
    // must fail.
    std::string longName(4100, 'n');
    fixture::MakeDirs("/volume1/s/short");
    EXPECT_EQ(QORVCopyFileCopyDirectory("/volume1/s/short", ("/volumeUSB1/usbshare/" + longName).c_str(), nullptr), -1);
}

} // namespace
