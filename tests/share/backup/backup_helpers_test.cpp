// The backup helpers: the share working list between live and dead
// processes, the folder walks that must not follow links, the quoted
// command builder, the share-to-share tool runs and the archive bits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fixture.h"
#include "fixture_copy.h"
#include "platform.h"
#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_backup.h"
#include "qorv_share.h"

namespace
{

// Owns a string list for one test and frees it at scope end; Push gets the address of p, so p
// itself is the one updated, and Add returns the list so pushes chain.
struct List {
    PQLIBSZLIST p = QLIBCSzListAlloc(512);
    ~List() { QLIBCSzListFree(p); }
    List &Add(const char *sz)
    {
        QLIBCSzListPush(&p, sz);
        return *this;
    }
};

// A pid that existed and is gone.
pid_t DeadPid()
{
    // The child exits at once and waitpid reaps it, so the returned pid no longer names any
    // process, not even a zombie.
    pid_t pid = fork();
    if (pid == 0) {
        _exit(0);
    }
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(ShareWorkingList, LiveRestoreBlocksADeadOneDoesNot)
{
    fixture::MakeDirs("/tmp/backup", 0755);
    pid_t dead = DeadPid();
    pid_t live = fork();
    // This child waits in pause until killed, giving a pid that is alive while the list names it.
    if (live == 0) {
        pause();
        _exit(0);
    }
    // One section per share and one pid=state line per user: photo is restoring only for the dead
    // pid, music for the live one.
    fixture::WriteFile("/tmp/backup/share_working.list", "[photo]\n" + std::to_string(dead) + "=restoring\n[music]\n" +
                                                             std::to_string(live) + "=restoring\n");
    List photo;
    photo.Add("photo");
    // The dead pid's restoring line does not block photo: Mark answers 0 and adds this process as
    // backingup.
    EXPECT_EQ(QORVBkpShareWorkingListMark(photo.p, "backingup", "restoring"), 0);
    std::string text = fixture::ReadFile("/tmp/backup/share_working.list");
    EXPECT_NE(text.find(std::to_string(getpid()) + "=backingup"), std::string::npos) << text;
    List both;
    both.Add("photo").Add("music");
    // Adding music makes Mark answer 1, since its restoring pid is alive.
    EXPECT_EQ(QORVBkpShareWorkingListMark(both.p, "backingup", "restoring"), 1);
    // With a callback that answers 1 the check answers 1 and leaves no task.lock behind.
    EXPECT_EQ(QORVCheckIfShareRestoring(both.p, "task", [](int) { return 1; }), 1);
    EXPECT_FALSE(fixture::Exists("/tmp/backup/task.lock"));
    // Killing and reaping the child makes music's line stale, so the check then answers 0, even
    // with a null callback.
    kill(live, SIGKILL);
    waitpid(live, nullptr, 0);
    EXPECT_EQ(QORVCheckIfShareRestoring(both.p, "task", nullptr), 0);
    // Unmarking the last live user removes the sections.
    EXPECT_EQ(QORVBkpShareWorkingListUnmark(both.p), 0);
    text = fixture::ReadFile("/tmp/backup/share_working.list");
    EXPECT_EQ(text.find("[photo]"), std::string::npos) << text;
    EXPECT_EQ(text.find("[music]"), std::string::npos) << text;
}

TEST(ShareWorkingList, RefusesAWorkFolderOthersCanWriteAndALinkedList)
{
    fixture::MakeDirs("/tmp/backup");
    // 01777 lets every user write the work folder; with it both Mark and PrepareDir refuse to work
    // there.
    ASSERT_EQ(chmod("/tmp/backup", 01777), 0);
    List photo;
    photo.Add("photo");
    EXPECT_EQ(QORVBkpShareWorkingListMark(photo.p, "backingup", "restoring"), -1);
    EXPECT_EQ(QORVBkpPrepareDir(), nullptr);
    ASSERT_EQ(chmod("/tmp/backup", 0755), 0);
    fixture::WriteFile("/etc/target", "keep");
    unlink("/tmp/backup/share_working.list");
    // The list path is now a link to another file: Mark fails and the file it points at keeps its
    // content.
    ASSERT_EQ(symlink("/etc/target", "/tmp/backup/share_working.list"), 0);
    EXPECT_EQ(QORVBkpShareWorkingListMark(photo.p, "backingup", "restoring"), -1);
    EXPECT_EQ(fixture::ReadFile("/etc/target"), "keep");
}

TEST(BackupWorkFolder, PrepareAndRemove)
{
    char *szDir = QORVBkpPrepareDir();
    ASSERT_NE(szDir, nullptr);
    // The work folder is named by the calling process's pid under /tmp/backup, and /tmp/backup is
    // left without group or other write bits (mask 022).
    EXPECT_EQ(std::string(szDir), "/tmp/backup/" + std::to_string(getpid()));
    struct stat st;
    ASSERT_EQ(lstat("/tmp/backup", &st), 0);
    EXPECT_EQ(st.st_mode & 022, 0u);
    fixture::WriteFile(std::string(szDir) + "/x/y", "y");
    fixture::MakeDirs("/elsewhere/keep");
    // A link out of the work folder: removal deletes the folder and the link but not what the link
    // points at, so the walk does not follow links.
    ASSERT_EQ(symlink("/elsewhere", (std::string(szDir) + "/link").c_str()), 0);
    std::string path = szDir;
    EXPECT_EQ(QORVBkpRemoveWorkDir(szDir), 0);
    EXPECT_FALSE(fixture::Exists(path));
    EXPECT_TRUE(fixture::Exists("/elsewhere/keep"));
}

TEST(BackupFolders, MkdirPAndCounting)
{
    fixture::WriteFile("/b/file", "x");
    // MkdirP fails where a path part is a regular file, creates several missing levels in one
    // call, and answers 0 for a folder that already exists.
    EXPECT_EQ(QORVBkpMkdirP("/b/file/sub"), -1);
    EXPECT_EQ(QORVBkpMkdirP("/b/new/deep/er"), 0);
    EXPECT_TRUE(fixture::Exists("/b/new/deep/er"));
    EXPECT_EQ(QORVBkpMkdirP("/b/new"), 0);
    fixture::WriteFile("/b/t/1", "12345");
    fixture::WriteFile("/b/t/s/2", "123");
    // Only the two regular files count, 5 plus 3 bytes; the link and the fifo add neither to the
    // count nor to the size.
    ASSERT_EQ(symlink("/b/file", "/b/t/link"), 0);
    ASSERT_EQ(mkfifo("/b/t/fifo", 0600), 0);
    uint64_t count = 0;
    uint64_t bytes = 0;
    EXPECT_EQ(QORVBkpGetFileNumberAndSize("/b/t", &count, &bytes, nullptr), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(bytes, 8u);
    // A callback that answers 1 makes the walk answer -1; a missing root answers -1 as well.
    EXPECT_EQ(QORVBkpGetFileNumberAndSize("/b/t", &count, &bytes, [](const char *, uint64_t) { return 1; }), -1);
    EXPECT_EQ(QORVBkpGetFileNumberAndSize("/b/missing", &count, &bytes, nullptr), -1);
}

TEST(BackupQuotedCommand, QuotesAndRefuses)
{
    char buf[128];
    EXPECT_EQ(QORVBkpFormatQuotedCommand(buf, sizeof(buf), "rsync %s %s 100%%", "a\"b", "$HOME`x`\\"), 0);
    EXPECT_STREQ(buf, "rsync \"a\\\"b\" \"\\$HOME\\`x\\`\\\\\" 100%");
    // A newline in an argument refuses the command and leaves the buffer empty; a %d conversion is
    // refused too.
    EXPECT_EQ(QORVBkpFormatQuotedCommand(buf, sizeof(buf), "x %s", "a\nb"), -1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(QORVBkpFormatQuotedCommand(buf, sizeof(buf), "x %d", 1), -1);
    // An empty argument adds nothing at all, not even the quotes: x %s| gives x |.
    EXPECT_EQ(QORVBkpFormatQuotedCommand(buf, sizeof(buf), "x %s|", ""), 0);
    EXPECT_STREQ(buf, "x |");
    // A quoted argument that does not fit 8 bytes fails, whereas a format without arguments is cut
    // to 7 characters plus the terminator and still answers 0.
    EXPECT_EQ(QORVBkpFormatQuotedCommand(buf, 8, "x %s", "longer than that"), -1);
    EXPECT_EQ(QORVBkpFormatQuotedCommand(buf, 8, "plain text longer"), 0);
    EXPECT_STREQ(buf, "plain t");
}

TEST(BackupFolders, FolderListToShares)
{
    List shares;
    // Each colon-separated path gives its first component once: /photo/x repeats photo and is
    // dropped, the empty entry and noslash give nothing, and /video/ gives video, 3 shares in all.
    EXPECT_EQ(QORVBkpFolderListToShares("/photo/2020:/music:/photo/x::noslash:/video/", &shares.p), 0);
    ASSERT_EQ(shares.p->nItem, 3u);
    EXPECT_STREQ(QLIBCSzListGet(shares.p, 0), "photo");
    EXPECT_STREQ(QLIBCSzListGet(shares.p, 1), "music");
    EXPECT_STREQ(QLIBCSzListGet(shares.p, 2), "video");
}

TEST(BackupS2S, ToolsRunOnlyForRealChanges)
{
    fixture::Appliance appliance;
    // support_s2s is set in the defaults info, and the three tools are faked so that their calls
    // are recorded.
    appliance.defaultsInfo["support_s2s"] = "yes";
    fixture::LayOut(appliance);
    fixture::FakeTool(QORV_S2S_RM_TOOL);
    fixture::FakeTool(QORV_S2S_ADD_TOOL);
    fixture::FakeTool(QORV_S2S_SYNC_TOOL);
    char szName[] = "photo";
    char szPath[] = "/volume1/photo";
    char szNewName[] = "pics";
    char szNewPath[] = "/volume2/pics";
    QORVSHARE before = {};
    before.szName = szName;
    before.szPath = szPath;
    QORVSHARE same = before;
    // Same name, path and status: no tool runs.
    EXPECT_EQ(QORVBackupS2SWatchedShareUpdate(&before, &same), 0);
    EXPECT_TRUE(fixture::ToolCalls(QORV_S2S_RM_TOOL).empty());
    EXPECT_TRUE(fixture::ToolCalls(QORV_S2S_SYNC_TOOL).empty());
    // A status change alone runs only the sync tool, with the share name.
    same.status = QORV_SHARE_STATUS_AUTODECRYPT;
    EXPECT_EQ(QORVBackupS2SWatchedShareUpdate(&before, &same), 0);
    EXPECT_EQ(fixture::ToolCalls(QORV_S2S_SYNC_TOOL), (std::vector<std::vector<std::string>>{{"photo"}}));
    QORVSHARE after = {};
    after.szName = szNewName;
    after.szPath = szNewPath;
    // A rename with a move runs the rm tool with the old name and path, then the add tool with the
    // old name, the new name and the new path.
    EXPECT_EQ(QORVBackupS2SWatchedShareUpdate(&before, &after), 0);
    EXPECT_EQ(fixture::ToolCalls(QORV_S2S_RM_TOOL),
              (std::vector<std::vector<std::string>>{{"photo", "/volume1/photo", "0", "0"}}));
    EXPECT_EQ(fixture::ToolCalls(QORV_S2S_ADD_TOOL),
              (std::vector<std::vector<std::string>>{{"photo", "pics", "/volume2/pics", "0"}}));
    EXPECT_EQ(QORVBackupS2SWatchedShareDelete(&after), 0);
    // Delete runs the rm tool again, its last argument now 1 rather than the 0 of the rename.
    EXPECT_EQ(fixture::ToolCalls(QORV_S2S_RM_TOOL).back(),
              (std::vector<std::string>{"pics", "/volume2/pics", "0", "1"}));
}

TEST(BackupArchiveBit, ClearsTheBitOfFilesAndFolders)
{
    fixture::WriteFile("/a/f", "x");
    // The file carries archive and hidden: cleaning removes archive alone and hidden stays.
    fixture::SetSmbBits("/a/f", PLAT_SMB_ARCHIVE | PLAT_SMB_HIDDEN);
    fixture::SetSmbBits("/a", PLAT_SMB_ARCHIVE);
    EXPECT_EQ(QORVBackupCleanFileArchiveBit("/a/f"), 0);
    EXPECT_EQ(fixture::SmbBits("/a/f"), PLAT_SMB_HIDDEN);
    EXPECT_EQ(QORVBackupCleanDirArchiveBit("/a"), 0);
    EXPECT_EQ(fixture::SmbBits("/a"), 0);
    // A missing file and a null folder path both answer -1.
    EXPECT_EQ(QORVBackupCleanFileArchiveBit("/a/missing"), -1);
    EXPECT_EQ(QORVBackupCleanDirArchiveBit(nullptr), -1);
}

} // namespace

#include "qorv_net.h"

namespace
{

TEST(BackupServerAddr, NetbiosNameDecidesBetweenAddressAndHost)
{
    // The fake nmblookup prints NAS1 as the name registered at the address.
    fixture::FakeTool("/usr/bin/nmblookup",
                      "Looking up status of 10.0.0.5\n\tNAS1            <00> -         B <ACTIVE> \n");
    QORVHOSTADDR out[4] = {};
    // nas1 matches NAS1 ignoring case, so the address itself is the one result, after a single
    // nmblookup -A call.
    EXPECT_EQ(QORVBkpResolveServerAddr("nas1", "10.0.0.5", out, 4), 1);
    EXPECT_STREQ(out[0].szAddr, "10.0.0.5");
    EXPECT_EQ(fixture::ToolCalls("/usr/bin/nmblookup"), (std::vector<std::vector<std::string>>{{"-A", "10.0.0.5"}}));
    // Another name at that address: the host's own addresses count.
    int n = QORVBkpResolveServerAddr("localhost", "10.0.0.5", out, 4);
    // localhost is not the name at that address, so the host name is resolved instead and the
    // first result differs from the address.
    ASSERT_GE(n, 1);
    EXPECT_STRNE(out[0].szAddr, "10.0.0.5");
    // A null name takes the address as it stands; no address, or no room for records, answers 0.
    EXPECT_EQ(QORVBkpResolveServerAddr(nullptr, "10.0.0.7", out, 4), 1);
    EXPECT_STREQ(out[0].szAddr, "10.0.0.7");
    EXPECT_EQ(QORVBkpResolveServerAddr(nullptr, nullptr, out, 4), 0);
    EXPECT_EQ(QORVBkpResolveServerAddr("x", "10.0.0.7", out, 0), 0);
}

// An address longer than the record holds is refused, not cut to another.
TEST(BackupServerAddr, AnAddressThatDoesNotFitIsRefused)
{
    QORVHOSTADDR out[2] = {};
    // Appends as many zeros as szAddr has bytes to an IPv6 text, so the string cannot fit the
    // field whatever its size.
    const std::string longAddr = "2001:db8:0:0:0:0:0:1" + std::string(sizeof(out[0].szAddr), '0');
    QLIBCErrSetCode(0);
    // Refused with ERR_BUFFER_SIZE and the first record left empty, not filled with a cut address.
    EXPECT_EQ(QORVBkpResolveServerAddr(nullptr, longAddr.c_str(), out, 2), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_STREQ(out[0].szAddr, "");
}

} // namespace

#include "fixture_share.h"

namespace
{

TEST(BackupRemount, OnlyAPlainEncryptedShareIsRemounted)
{
    // Two shares: secret with encryption=yes and plain without it.
    fixture::LayOutShareUnit(fixture::SmbGlobal() +
                             "[secret]\n\tcomment=s\n\tpath=/volume1/secret\n\twriteable=yes\n\tencryption=yes\n"
                             "[plain]\n\tcomment=p\n\tpath=/volume1/plain\n\twriteable=yes\n");
    fixture::FakeTool("/bin/mount");
    // The encrypted share gets one ecryptfs remount of its lower path on its mount point.
    EXPECT_EQ(QORVBkpRemountEncryptShare("secret", "/volume1/@secret@", "/volume1/secret"), 0);
    EXPECT_EQ(fixture::ToolCalls("/bin/mount"),
              (std::vector<std::vector<std::string>>{
                  {"-t", "ecryptfs", "-o", "remount", "/volume1/@secret@", "/volume1/secret"}}));
    // The plain share runs no mount, so the call list stays at one; an unknown or null share
    // answers -1.
    EXPECT_EQ(QORVBkpRemountEncryptShare("plain", "/volume1/plain", "/volume1/plain"), 0);
    EXPECT_EQ(fixture::ToolCalls("/bin/mount").size(), 1u);
    EXPECT_EQ(QORVBkpRemountEncryptShare("missing", "/a", "/b"), -1);
    EXPECT_EQ(QORVBkpRemountEncryptShare(nullptr, "/a", "/b"), -1);
    // A failed remount is logged and still answers 0.
    fixture::FakeTool("/bin/mount", "", 32);
    EXPECT_EQ(QORVBkpRemountEncryptShare("secret", "/volume1/@secret@", "/volume1/secret"), 0);
    EXPECT_TRUE(fixture::SyslogHas("Remount secret failed."));
}

} // namespace
