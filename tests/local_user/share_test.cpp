// The share area's stored secrets, and its names in "/tmp" and in shares
// against what a local user plants there.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "fixture.h"
#include "fixture_plant.h"
#include "fixture_share.h"
#include "fixture_shareenc.h"
#include "fixture_shareset.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_szlist.h"
#include "qorv_backup.h"
#include "qorv_bkpconf.h"
#include "qorv_copy.h"
#include "qorv_ea.h"
#include "qorv_findex.h"
#include "qorv_iscsi.h"
#include "qorv_netbkp.h"
#include "qorv_share.h"
#include "qorv_shareenc.h"
#include "qorv_sharemove.h"
#include "qorv_usbcopy.h"

namespace
{

// A file an older release left readable by everyone.
void OldOpenFile(const std::string &path, const std::string &text)
{
    fixture::WriteFile(path, text, 0644);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
}

// --- stored secrets ---

// One set of each kind that holds a secret, written through its own writer.
struct SecretSetKind {
    const char *szFile;
    const char *szSecretKey;
    int (*write)(const char *szOld, const char *szName, const char *szSecret);
};

int WriteNetSet(const char *szOld, const char *szName, const char *szSecret)
{
    QORVNETBKPCONF rec = {};
    rec.szSetName = const_cast<char *>(szName);
    rec.szServerPass2 = const_cast<char *>(szSecret);
    rec.iDataVersion = 1;
    return QORVNetBkpConfSetOne(szOld, &rec);
}

int WriteS3Set(const char *szOld, const char *szName, const char *szSecret)
{
    QORVNETBKPS3CONF rec = {};
    rec.szSetName = const_cast<char *>(szName);
    rec.szSecretKey = const_cast<char *>(szSecret);
    return QORVNetBkpS3ConfSetOne(szOld, &rec);
}

TEST(ShareSecretFiles, BackupSetsWithSecretsArePrivateAfterEveryWrite)
{
    const SecretSetKind kinds[] = {
        {QORV_NETBKP_CONF, "server_pass2", WriteNetSet},
        {QORV_NETBKPS3_CONF, "secretkey", WriteS3Set},
    };
    for (const SecretSetKind &kind : kinds) {
        SCOPED_TRACE(kind.szFile);
        const std::string old = std::string("[old]\n\t") + kind.szSecretKey + "=\"b2xk\"\n";
        OldOpenFile(kind.szFile, old);
        ASSERT_EQ(kind.write(nullptr, "added", "c2VjcmV0"), 0);
        EXPECT_EQ(fixture::ModeChange(kind.szFile, 0600), "") << "after a set was added";

        OldOpenFile(kind.szFile, old);
        ASSERT_EQ(kind.write("old", "old", "bmV3"), 0);
        EXPECT_EQ(fixture::ModeChange(kind.szFile, 0600), "") << "after a set was replaced";
        EXPECT_NE(fixture::ReadFile(kind.szFile).find("bmV3"), std::string::npos);
    }
    // The local sets hold no secret: their file keeps the mode it has.
    OldOpenFile(QORV_LOCALBKP_CONF, "[old]\n\tdest_share=\"usb\"\n");
    QORVLOCALBKPCONF local = {};
    local.szSetName = const_cast<char *>("added");
    ASSERT_EQ(QORVLocalBkpConfSetOne(nullptr, &local), 0);
    EXPECT_EQ(fixture::ModeChange(QORV_LOCALBKP_CONF, 0644), "");
}

TEST(ShareSecretFiles, RsyncSecretsKeepTheirModeAndGroupOnEveryWrite)
{
    const std::string conf = "uid = root\nauth users = bob\nsecrets file = /etc/rsyncd.secrets\n";
    const struct {
        const char *what;
        int (*change)();
    } changes[] = {
        {"add", [] { return QORVNetBackupSetServerPasswd(nullptr, "jim", "h|c2VjcmV0", 1); }},
        {"rename", [] { return QORVNetBackupSetServerPasswd("bob", "ann", "h|c2VjcmV0", 2); }},
        {"remove", [] { return QORVNetBackupSetServerPasswd("bob", nullptr, nullptr, 3); }},
        {"line removal", [] { return NetBackupDelSecret("bob"); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        fixture::WriteFile(QORV_NETBKP_CONF_FILE, conf);
        OldOpenFile(QORV_NETBKP_SECRETS_FILE, "bob:b0b\n");
        ASSERT_EQ(c.change(), 0);
        EXPECT_EQ(fixture::ModeChange(QORV_NETBKP_SECRETS_FILE, 0640, 0, 25), "");
    }
}

TEST(ShareSecretFiles, TheiSCSITargetFileIsPrivateAfterEveryWrite)
{
    std::filesystem::create_directories(ISCSI_CONF_DIR);
    const std::string old = "[iSCSI_T1]\n\ttid=1\n\tname=one\n\tpassword=old-chap-secret\n";
    ISCSI_TARGET target = {};
    target.tid = 2;
    target.iAuthType = 1;
    strcpy(target.szName, "two");
    strcpy(target.szIQN, "iqn.2000-01.com.qorv:two");
    strcpy(target.szUser, "u");
    strcpy(target.szPassword, "chap-secret-2");

    OldOpenFile(ISCSI_TARGET_CONF, old);
    ASSERT_EQ(QORViSCSIConfTargetAdd(&target), 0);
    EXPECT_EQ(fixture::ModeChange(ISCSI_TARGET_CONF, 0600), "") << "after a target was added";
    ASSERT_EQ(chmod(ISCSI_TARGET_CONF, 0644), 0);
    strcpy(target.szPassword, "chap-secret-3");
    ASSERT_EQ(QORViSCSIConfTargetAdd(&target), 0);
    EXPECT_EQ(fixture::ModeChange(ISCSI_TARGET_CONF, 0600), "") << "after a target was replaced";
    ASSERT_EQ(chmod(ISCSI_TARGET_CONF, 0644), 0);
    ASSERT_EQ(QORViSCSIConfTargetRemove(&target), 0);
    EXPECT_EQ(fixture::ModeChange(ISCSI_TARGET_CONF, 0600), "") << "after a target was removed";
}

// --- names in "/tmp" ---

TEST(PlantedShareTmpNames, TheBackupWorkingRootIsRootsFolderWhateverWasPlanted)
{
    fixture::PlantCase c;
    c.writer = "QORVBkpPrepareDir";
    c.name = QORV_BKP_WORK_ROOT;
    c.leavesRootFile = false;
    c.call = [] {
        char *szDir = QORVBkpPrepareDir();
        bool ok = szDir != nullptr;
        free(szDir);
        return ok;
    };
    // A plant must not stop every backup either.
    c.check = [](fixture::Plant, bool succeeded) -> std::string {
        if (!succeeded) {
            return "the working folder was not prepared";
        }
        std::string change = fixture::RootFolderChange(QORV_BKP_WORK_ROOT, 0755);
        return change.empty() ? fixture::RootFolderChange(QORV_BKP_WORK_ROOT "/" + std::to_string(getpid()), 0755)
                              : change;
    };
    fixture::PlantCase list = c;
    fixture::RunPlantCase(c);

    // The working list and its lock file lie in that folder.
    list.writer = "QORVBkpShareWorkingListSet";
    list.call = [] {
        SzListOwner shares(QLIBCSzListAlloc(64));
        QLIBCSzListPush(&shares.p, "photo");
        return QORVBkpShareWorkingListSet(shares.p, QORV_BKP_STATE_BACKINGUP) == 0;
    };
    list.check = [](fixture::Plant, bool succeeded) -> std::string {
        if (!succeeded) {
            return "the share was not marked";
        }
        return fixture::RootFolderChange(QORV_BKP_WORK_ROOT, 0755);
    };
    fixture::RunPlantCase(list);
}

// The restore wait removes its marker in the working root: a link planted
// there must not make it remove a file of the folder the link names.
TEST(PlantedShareTmpNames, TheRestoreMarkerIsNeverRemovedThroughALinkedRoot)
{
    fixture::MakeDirs("/etc/qorv-linked", 0755);
    fixture::RootFile marker = fixture::MakeRootFile("/etc/qorv-linked/job.lock", 0600);
    fixture::RemoveTree(QORV_BKP_WORK_ROOT);
    ASSERT_EQ(fixture::AsLocalUser([] { return symlink("/etc/qorv-linked", QORV_BKP_WORK_ROOT); }), 0);
    SzListOwner shares(QLIBCSzListAlloc(64));
    QLIBCSzListPush(&shares.p, "photo");
    EXPECT_EQ(QORVCheckIfShareRestoring(shares.p, "job", nullptr), 0);
    EXPECT_EQ(fixture::RootFileChange(marker), "");
    EXPECT_EQ(fixture::RootFolderChange(QORV_BKP_WORK_ROOT, 0755), "");
}

// A listener of the local user's at the daemon's socket name: it records
// what it receives in a file of its own and answers 0.
class UserListener
{
  public:
    UserListener()
    {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        unlink(QORV_FINDEX_SOCKET);
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            _exit(Listen(ready[1]));
        }
        close(ready[1]);
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1) << "the user's listener did not start";
        close(ready[0]);
    }
    UserListener(const UserListener &) = delete;
    UserListener &operator=(const UserListener &) = delete;
    ~UserListener()
    {
        int status;
        waitpid(pid_, &status, 0);
    }
    static constexpr const char *kReceived = "/tmp/.user-received";

  private:
    static int Listen(int fdReady)
    {
        signal(SIGPIPE, SIG_IGN);
        if (setgroups(0, nullptr) != 0 || setresgid(fixture::kLocalGroup, fixture::kLocalGroup, fixture::kLocalGroup) ||
            setresuid(fixture::kLocalUser, fixture::kLocalUser, fixture::kLocalUser) != 0) {
            return 2;
        }
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        strcpy(addr.sun_path, QORV_FINDEX_SOCKET);
        if (bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0 || listen(fd, 1) != 0) {
            return 3;
        }
        if (write(fdReady, "r", 1) != 1) {
            return 4;
        }
        int conn = accept(fd, nullptr, nullptr);
        char request[500];
        ssize_t got = 0;
        for (ssize_t n; got < 500 && (n = read(conn, request + got, sizeof(request) - got)) > 0;) {
            got += n;
        }
        int out = open(kReceived, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (write(out, request, got) != got) {
            return 5;
        }
        close(out);
        int32_t reply = 0;
        return write(conn, &reply, sizeof(reply)) == sizeof(reply) ? 0 : 1;
    }
    pid_t pid_ = -1;
};

TEST(PlantedShareTmpNames, FileIndexRequestsGoOnlyToARootListener)
{
    fixture::LayOutShareUnit(fixture::SmbGlobal(), {{"supportfileindex", "yes"}});
    int ret;
    size_t nLines = fixture::SyslogLines().size();
    {
        UserListener listener;
        ret = QORVIndexFindexNotify("photo", 0);
    }
    EXPECT_EQ(ret, -1) << "a request went to the local user's listener and its answer was taken";
    EXPECT_EQ(fixture::ReadFile(UserListener::kReceived), "") << "the local user received a request";
    EXPECT_GT(fixture::SyslogLines().size(), nLines) << "refused without a log line";
}

TEST(PlantedShareTmpNames, TheAttachedDeviceFileIsReadOnlyWhenItIsRoots)
{
    std::string conf = fixture::SmbGlobal() + fixture::ShareSection("photo", "/volume1/photo");
    fixture::LayOutShareVolumes(conf, {{"/volume1", 8}}, {}, {{"usbcopy", "yes"}, {"sdcopy", "yes"}});
    fixture::MakeDirs("/volume1/photo");
    fixture::EventDaemon();
    struct Share {
        PQORVSHARE p = nullptr;
        ~Share() { QORVShareFree(p); }
    } share;
    ASSERT_EQ(QORVShareGet("photo", &share.p), 0);
    PQORVSHARE pShare = share.p;
    fixture::PlantCase c;
    c.writer = "USBCopySetDestFolder";
    c.name = QORV_USBCOPY_APPLYING_FILE;
    c.leavesRootFile = false;
    c.call = [pShare] { return USBCopySetDestFolder(QORV_USBCOPY_KIND_SD, pShare) == 0; };
    fixture::RunPlantCase(c);

    // The user's own file naming a device: read as no device at all.
    fixture::RemoveTree(QORV_USBCOPY_APPLYING_FILE);
    ASSERT_EQ(fixture::AsLocalUser([] {
                  int fd = open(QORV_USBCOPY_APPLYING_FILE, O_WRONLY | O_CREAT | O_EXCL, 0644);
                  const char text[] = "sdcopydev=\"sdq\"\nsdcopypath=\"/volume1\"\n";
                  return fd >= 0 && write(fd, text, strlen(text)) == static_cast<ssize_t>(strlen(text)) ? 0 : 1;
              }),
              0);
    size_t nCalls = fixture::ToolCalls("/usr/qorv/bin/qorvusbcam").size();
    EXPECT_EQ(USBCopySetDestFolder(QORV_USBCOPY_KIND_SD, pShare), 0);
    EXPECT_EQ(fixture::ToolCalls("/usr/qorv/bin/qorvusbcam").size(), nCalls + 1)
        << "the device the local user named was taken as the one being attached";
}

// The share database and its rebuild's temporary name, both in "/tmp".
TEST(PlantedShareTmpNames, TheShareDatabaseIsBuiltAndOpenedOnlyAsRootsFile)
{
    fixture::LayOutShareUnit(fixture::SmbGlobal() + "[photo]\n\tpath=/volume1/photo\n");
    auto readable = [](fixture::Plant, bool succeeded) -> std::string {
        if (!succeeded) {
            return "the share database was not made";
        }
        PQORVSHARE pShare = nullptr;
        int ret = QORVShareGet("photo", &pShare);
        QORVShareFree(pShare);
        return ret == 0 ? fixture::ModeChange(QORV_SHARE_DB, 0600) : "the share is not found in the database";
    };
    fixture::PlantCase rebuild;
    rebuild.writer = "QORVShareDBRebuild";
    rebuild.name = std::string(QORV_SHARE_DB_TMP) + "." + std::to_string(getpid());
    rebuild.setUp = [] { fixture::RemoveShareDb(); };
    rebuild.call = [] { return QORVShareDBRebuild() == 0; };
    rebuild.check = readable;
    fixture::RunPlantCase(rebuild);

    fixture::PlantCase live;
    live.writer = "QORVShareGet";
    live.name = QORV_SHARE_DB;
    live.setUp = [] { fixture::RemoveShareDb(); };
    live.call = [] {
        PQORVSHARE pShare = nullptr;
        int ret = QORVShareGet("photo", &pShare);
        QORVShareFree(pShare);
        return ret == 0;
    };
    live.check = readable;
    fixture::RunPlantCase(live);
}

// Sends the export file to a file in place of standard output.
int ExportTo(const std::string &out)
{
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    QORVSHAREENCACTION action = {};
    strcpy(action.szName, "secret");
    int ret = QORVShareEncryptionAction(QORV_ENC_ACTION_KEY_EXPORT, &action);
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return ret;
}

TEST(PlantedShareTmpNames, OnlyRootsOwnExportFileIsSent)
{
    fixture::LayOutShareEncryption();
    fixture::MakeDirs("/usr/qorv/etc");
    const std::string name = std::string(QORV_ENC_EXPORT_PREFIX) + "secret";
    fixture::PlantCase c;
    c.writer = "export of a share's key";
    c.name = name;
    c.leavesRootFile = false;
    c.call = [] { return ExportTo("/tmp/.export-out") == 0; };
    c.check = [name](fixture::Plant, bool) -> std::string {
        std::string sent = fixture::ReadFile("/tmp/.export-out");
        if (sent.find("root's own bytes") != std::string::npos) {
            return "a root file was sent as the export file";
        }
        if (sent.find(fixture::kUserBytes) != std::string::npos) {
            return "the local user's file was sent as the export file";
        }
        return fixture::Exists(name) ? name + " was left in place" : "";
    };
    fixture::RunPlantCase(c);

    // The save in the export mode makes the file afresh for root only.
    c.writer = "save of a share's key for export";
    c.leavesRootFile = true;
    c.call = [] {
        QORVSHAREENCACTION action = {};
        strcpy(action.szName, "secret");
        strcpy(action.szPassphrase, "open sesame");
        action.iKeyMode = QORV_ENC_KEY_EXPORT;
        return QORVShareEncryptionAction(QORV_ENC_ACTION_KEY_SAVE, &action) == 0;
    };
    c.check = [name](fixture::Plant, bool succeeded) -> std::string {
        if (!succeeded) {
            return "the export file was not made";
        }
        return fixture::ModeChange(name, 0600);
    };
    fixture::RunPlantCase(c);
}

// --- names in shares ---

// A unit with the share "photo" on /volume1, its file index on, and the
// share's per-entry folder open to all, as the system makes it.
void FileIndexUnit()
{
    fixture::LayOutShareUnit(fixture::SmbGlobal() + "[photo]\n\tpath=/volume1/photo\n\tfileindex=yes\n",
                             {{"supportfileindex", "yes"}});
    fixture::MakeDirs("/volume1/photo/trip");
    fixture::MakeDirs("/volume1/@eaDir/photo");
    ASSERT_EQ(chmod("/volume1/@eaDir", 0777), 0);
    ASSERT_EQ(chmod("/volume1/@eaDir/photo", 0777), 0);
}

const char kQueue[] = "/volume1/@eaDir/photo/QORV@file_index_queue";
const char kIndexDb[] = "/volume1/@eaDir/photo/QORV@.fileindexdb";

TEST(PlantedShareNames, FileIndexRequestsAreQueuedOnlyInAQueueOfItsOwn)
{
    FileIndexUnit();
    fixture::PlantCase c;
    c.writer = "QORVIndexFindexAdd";
    c.name = kQueue;
    // The queue is open to every user: one the local user made is its own
    // to fill, and may stay.
    c.leavesRootFile = false;
    c.call = [] {
        QORVIndexFindexAdd("/volume1/photo/trip/a.jpg", nullptr, QORV_FINDEX_ADD);
        return true;
    };
    c.check = [](fixture::Plant, bool) -> std::string {
        struct stat st;
        if (lstat(kQueue, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
            return "the queue is not a file of its own";
        }
        std::string text = fixture::ReadFile(kQueue);
        return text.size() >= 13 && text.compare(text.size() - 13, 13, "a:trip/a.jpg\n") == 0
                   ? ""
                   : "the request is not at the end of the queue: \"" + text + "\"";
    };
    fixture::RunPlantCase(c);

    // The re-index request first reads the queue for one pending.
    c.writer = "QORVIndexFindexAdd (re-index)";
    c.call = [] {
        QORVIndexFindexAdd("/volume1/photo", nullptr, QORV_FINDEX_REINDEX);
        return true;
    };
    c.check = nullptr;
    fixture::RunPlantCase(c);
}

// The per-entry folder itself may be replaced by a link to another folder.
TEST(PlantedShareNames, NothingOfTheFileIndexGoesThroughALinkedFolder)
{
    FileIndexUnit();
    fixture::MakeDirs("/etc/qorv-linked", 0755);
    fixture::RootFile db = fixture::MakeRootFile("/etc/qorv-linked/QORV@.fileindexdb", 0600);
    fixture::RemoveTree("/volume1/@eaDir/photo");
    ASSERT_EQ(fixture::AsLocalUser([] { return symlink("/etc/qorv-linked", "/volume1/@eaDir/photo"); }), 0);
    QORVIndexFindexAdd("/volume1/photo/trip/a.jpg", nullptr, QORV_FINDEX_ADD);
    EXPECT_FALSE(fixture::Exists("/etc/qorv-linked/QORV@file_index_queue")) << "a queue was made through the link";
    EXPECT_EQ(QORVShareFindexSet(0, "photo"), 0);
    EXPECT_EQ(fixture::RootFileChange(db), "") << "the drop removed a file through the link";
}

// sqlite3 opens the database by name and follows links; it runs for a while,
// during which the local user may put a link in the database's place.
TEST(PlantedShareNames, TheIndexDatabaseIsBuiltAndChmodedOnlyAsRootsFile)
{
    FileIndexUnit();
    fixture::WriteFile(QORV_FINDEX_SQL_TEMPLATE, "CREATE TABLE files (path TEXT PRIMARY KEY);\n");
    fixture::RootFile victim = fixture::MakeRootFile("/volume1/.qorv.root-only", 0600);
    fixture::WriteFile(QORV_FINDEX_SQLITE,
                       "#!/bin/sh\n/usr/bin/sqlite3 \"$@\"\nrc=$?\n"
                       "setpriv --reuid=1000 --regid=100 --clear-groups sh -c "
                       "'cd /volume1/@eaDir/photo && mv -f QORV@.fileindexdb .moved 2>/dev/null;"
                       " ln -sf /volume1/.qorv.root-only QORV@.fileindexdb'\n"
                       "exit $rc\n",
                       0755);
    EXPECT_EQ(QORVShareFindexSet(1, "photo"), 0);
    EXPECT_EQ(fixture::RootFileChange(victim), "");
    struct stat st;
    ASSERT_EQ(lstat(kIndexDb, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1 && (st.st_mode & 0777) == 0777)
        << "the database is not root's file open to all (mode " << std::oct << st.st_mode << ")";
    EXPECT_EQ(fixture::ReadFile(kIndexDb).compare(0, 15, "SQLite format 3"), 0);
}

// A share of the local user's on an ext volume, "/volume1/bob", and root's
// share "/volume1/photo" whose file a.jpg has an attribute stream.
void UserShareUnit()
{
    fixture::Mount("tmpfs", "/volume1");
    fixture::FakeTool(QORV_ACL_TOOL);
    fixture::FakeTool(QORV_INDEX_TOOL);
    fixture::WriteFile("/volume1/photo/a.jpg", "jpeg");
    fixture::WriteFile("/volume1/photo/@eaDir/a.jpg@QorvEAStream", "root's attribute stream");
    fixture::MakeDirs("/volume1/bob");
    ASSERT_EQ(chown("/volume1/bob", fixture::kLocalUser, fixture::kLocalGroup), 0);
    fixture::WriteFile("/volume1/bob/a.jpg", "jpeg");
}

// The stream copy of a file into the user's share, with a plant at the EA
// folder's name or at the stream's.
bool CopyStreamsToBob()
{
    return QORVEACopy("/volume1/photo/a.jpg", "/volume1/bob/a.jpg", 0, 0, -1, -1, 0, 0) == 0;
}

std::string StreamCopied(fixture::Plant, bool succeeded)
{
    const std::string stream = "/volume1/bob/@eaDir/a.jpg@QorvEAStream";
    struct stat st;
    if (lstat("/volume1/bob/@eaDir", &st) == 0 && !S_ISDIR(st.st_mode)) {
        return ""; // a plant that is no folder and no link stays, and the copy leaves it
    }
    if (!succeeded || lstat(stream.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        return "the stream is not a file of its own in the EA folder";
    }
    return fixture::ReadFile(stream) == "root's attribute stream" ? "" : "the stream holds something else";
}

TEST(PlantedShareNames, StreamsAreCopiedOnlyIntoAnEAFolderAndAStreamOfTheirOwn)
{
    UserShareUnit();
    fixture::PlantCase folder;
    folder.writer = "QORVEACopy (EA folder)";
    folder.name = "/volume1/bob/@eaDir";
    folder.leavesRootFile = false;
    folder.call = CopyStreamsToBob;
    folder.check = StreamCopied;
    fixture::RunPlantCase(folder);

    fixture::PlantCase stream;
    stream.writer = "QORVEACopy (stream)";
    stream.name = "/volume1/bob/@eaDir/a.jpg@QorvEAStream";
    stream.setUp = [] {
        fixture::RemoveTree("/volume1/bob/@eaDir");
        fixture::MakeDirs("/volume1/bob/@eaDir", 0777);
        chmod("/volume1/bob/@eaDir", 0777);
    };
    // A stream the user made itself may be filled in its place.
    stream.leavesRootFile = false;
    stream.call = CopyStreamsToBob;
    stream.check = StreamCopied;
    fixture::RunPlantCase(stream);
}

// An EA folder name that links to a folder of root's: nothing is made,
// copied or chmod()ed there.
TEST(PlantedShareNames, NothingOfTheStreamsGoesThroughALinkedEAFolder)
{
    UserShareUnit();
    fixture::WriteFile("/volume1/photo/@eaDir/a.jpg/attr", "legacy attribute");
    fixture::MakeDirs("/volume1/.root-only", 0700);
    fixture::RootFile kept = fixture::MakeRootFile("/volume1/.root-only/a.jpg@QorvEAStream", 0600);
    ASSERT_EQ(fixture::AsLocalUser([] { return symlink("/volume1/.root-only", "/volume1/bob/@eaDir"); }), 0);
    EXPECT_TRUE(CopyStreamsToBob());
    EXPECT_EQ(fixture::RootFileChange(kept), "");
    EXPECT_FALSE(fixture::Exists("/volume1/.root-only/a.jpg")) << "a per-entry folder was made through the link";
    EXPECT_EQ(StreamCopied(fixture::Plant::kLinkToRootFile, true), "");
}

// The attribute files of the older layout are merged into the stream file,
// which every user of the share reads.
TEST(PlantedShareNames, AttributeFilesAreMergedOnlyWhenTheyAreFilesOfTheirOwn)
{
    UserShareUnit();
    fixture::PlantCase c;
    c.writer = "QORVEAUpgrade";
    c.name = "/volume1/bob/@eaDir/a.jpg/user.comment";
    // Beside the name it would be an attribute file itself.
    c.rootFile = "/volume1/.qorv.root-only";
    c.setUp = [] {
        fixture::RemoveTree("/volume1/bob/@eaDir");
        fixture::MakeDirs("/volume1/bob/@eaDir/a.jpg", 0777);
        chmod("/volume1/bob/@eaDir", 0777);
        chmod("/volume1/bob/@eaDir/a.jpg", 0777);
    };
    c.leavesRootFile = false;
    c.call = [] { return QORVEAUpgrade("/volume1/bob/a.jpg", QORV_EA_STREAM) >= 0; };
    c.check = [](fixture::Plant, bool) -> std::string {
        std::optional<std::string> stream = fixture::ReadAsLocalUser("/volume1/bob/@eaDir/a.jpg@QorvEAStream");
        return stream && stream->find("root's own bytes") != std::string::npos
                   ? "a root file's bytes were merged into the stream file"
                   : "";
    };
    fixture::RunPlantCase(c);
}

std::string Be32(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The Mac client's read-only flag of an old resource file becomes the
// entry's mode: never the mode of a file the entry is a hard link to.
TEST(PlantedShareNames, MacFlagsReachOnlyAFileOfItsOwn)
{
    UserShareUnit();
    // Finder info (entry 9) and AFP attributes (entry 14) with write-inhibit.
    std::string resource = Be32(0x00051607) + Be32(0x00020000) + "Mac OS X        " + std::string("\0\2", 2) + Be32(9) +
                           Be32(50) + Be32(32) + Be32(14) + Be32(82) + Be32(16) + std::string(32, '\0') +
                           std::string("\0\0\0\x20", 4) + std::string(12, '\0');
    fixture::PlantCase c;
    c.writer = "QORVEAUpgrade (resource)";
    c.name = "/volume1/bob/a.jpg";
    c.plants = {fixture::Plant::kHardLink, fixture::Plant::kUserFile};
    c.setUp = [resource] {
        fixture::RemoveTree("/volume1/bob/@eaDir");
        fixture::WriteFile("/volume1/bob/@eaDir/a.jpg/QORV:Resource", resource, 0666);
    };
    c.leavesRootFile = false;
    c.call = [] { return QORVEAUpgrade("/volume1/bob/a.jpg", QORV_EA_RESOURCE) >= 0; };
    fixture::RunPlantCase(c);
}

// A copy into the user's share overwriting what stands at the name: a file
// the user made is overwritten, anything else is refused or replaced, and
// nothing is written through a link or a hard link.
TEST(PlantedShareNames, ACopyOverwritesOnlyAFileOfItsOwnAtTheDestination)
{
    UserShareUnit();
    fixture::PlantCase c;
    c.writer = "QORVCopyFileCopy (overwrite)";
    c.name = "/volume1/bob/copied.jpg";
    // A folder at the name is the copy's own refusal of a file over a
    // folder, which reports its code to the caller.
    c.plants = {fixture::Plant::kLinkToRootFile, fixture::Plant::kDanglingLink, fixture::Plant::kHardLink,
                fixture::Plant::kUserFile};
    c.call = [] {
        QORVCOPYOPTION opt = {};
        opt.iOverwrite = 1;
        opt.blKeepOwner = 1;
        opt.blNoMediaIndex = 1;
        return QORVCopyFileCopy("/volume1/photo/a.jpg", "/volume1/bob/copied.jpg", &opt, -1, 0) == 0;
    };
    c.check = [](fixture::Plant, bool succeeded) -> std::string {
        return !succeeded || fixture::ReadFile("/volume1/bob/copied.jpg") == "jpeg" ? "" : "the copy is not whole";
    };
    fixture::RunPlantCase(c);
}

// A move within the volume renames the file and hands it to the new owner:
// never a file that has another name elsewhere.
TEST(PlantedShareNames, AMoveHandsOverOnlyAFileOfItsOwn)
{
    UserShareUnit();
    fixture::MakeDirs("/volume1/public");
    fixture::PlantCase c;
    c.writer = "QORVCopyFileCopy (move)";
    c.name = "/volume1/bob/moved";
    c.plants = {fixture::Plant::kHardLink};
    c.leavesRootFile = false;
    c.call = [] {
        unlink("/volume1/public/moved");
        QORVCOPYOPTION opt = {};
        opt.blMove = 1;
        opt.uidOwner = fixture::kLocalUser;
        opt.gidOwner = fixture::kLocalGroup;
        opt.blNoMediaIndex = 1;
        return QORVCopyFileCopy("/volume1/bob/moved", "/volume1/public/moved", &opt, -1, 0) == 0;
    };
    fixture::RunPlantCase(c);
}

// Between the two halves of a share move the copy waits in the volume's
// "@tmp", which the system makes open to all: only a folder there is moved
// into the share's place, and nothing a link names is chmod()ed.
TEST(PlantedShareNames, AShareMoveTakesOnlyAFolderFromTheVolumesTmp)
{
    fixture::LayOutShareVolumes("", {{"/volume1"}, {"/volume2"}});
    fixture::PlantCase c;
    c.writer = "QORVShareMove (second half)";
    c.name = "/volume2/@tmp/video";
    c.setUp = [] {
        fixture::WriteFile("/volume1/video/a.mp4", "movie");
        fixture::RemoveTree("/volume2/video");
        fixture::MakeDirs("/volume2/@tmp");
        chmod("/volume2/@tmp", 0777);
    };
    c.leavesRootFile = false;
    c.call = [] { return QORVShareMove("/volume1/video", "/volume2/video", 2, nullptr) == 0; };
    c.check = [](fixture::Plant plant, bool succeeded) -> std::string {
        struct stat st;
        bool folder = lstat("/volume2/video", &st) == 0 && S_ISDIR(st.st_mode);
        if (plant != fixture::Plant::kUserFolder && (succeeded || fixture::Exists("/volume2/video"))) {
            return "what was planted at the copy's name became the share's folder";
        }
        return !succeeded || folder ? "" : "the share's folder is no folder";
    };
    fixture::RunPlantCase(c);
}

} // namespace
