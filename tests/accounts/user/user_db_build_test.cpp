// The user database as a cache of the account files: the build from the
// five files and the domain and directory lists, the checks that decide on
// a rebuild, a rebuild while another process holds the database, and the
// dump back into the files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bdb_helpers.h"
#include "fixture.h"
#include "fixture_accountdb.h"
#include "fixture_accounts.h"
#include "qlib_err.h"
#include "qorv_privilege.h"
#include "qorv_user.h"
#include "user_records.h"

namespace
{

using Records = bdbtest::Records;
using bdbtest::Bytes4;
using bdbtest::Inode;
using bdbtest::SetMtime;
using bdbtest::ValueOf;

// The inode of the name part. A rebuild builds new files and moves them into place, so a changed
// inode means Open rebuilt, and an unchanged one means it kept the files.
ino_t NamePart()
{
    return Inode("/tmp/.db.user.name.2668");
}

class UserDbBuild : public testing::Test
{
  protected:
    // Each test starts from a fresh "user" database unit and the default account files, which are
    // kept in files so tests can copy and change them.
    void SetUp() override
    {
        fixture::LayOutAccountDbUnit("user");
        files = fixture::DefaultAccountFiles();
        fixture::LayOutAccounts(files);
    }
    void TearDown() override { Close(); }
    // Closes any earlier handle first, so each call is a new open that runs the rebuild checks
    // again.
    void Open()
    {
        Close();
        db = QORVUserDBOpen();
        ASSERT_NE(db, nullptr) << "the user database does not open: 0x" << std::hex << QLIBCErrGet();
    }
    void Close()
    {
        if (db) {
            EXPECT_EQ(QORVUserDBClose(db), 0);
            db = nullptr;
        }
    }
    // Closes the handle, then reads every part straight from its file in kUserDbSuffixes order: 0
    // names from passwd, 1 qorvuser.conf, 2 shadow, 3 smbpasswd, 4 uid to name, 5 privileges.
    std::vector<Records> Everything()
    {
        Close();
        std::vector<Records> all;
        for (const char *suffix : kUserDbSuffixes) {
            all.push_back(fixture::UserDbRecords(suffix));
        }
        return all;
    }
    // Writes smb.conf with workgroup DOM and the given security mode, and lays out the appliance
    // with the given runsamba value.
    void Domain(const std::string &security, const std::string &runsamba)
    {
        fixture::WriteFile("/usr/qorv/etc/smb.conf", "[global]\n\tworkgroup = DOM\n\trealm = DOM.EXAMPLE.COM\n"
                                                     "\tsecurity = " +
                                                         security + "\n");
        fixture::Appliance a;
        a.info = {{"codepage", "enu"}, {"runsamba", runsamba}};
        fixture::LayOut(a);
    }

    fixture::AccountFiles files;
    // The handle Open gives; TearDown closes it, and a test may open and close it many times.
    PQORVUSERDB db = nullptr;
};

} // namespace

TEST_F(UserDbBuild, LoadsEveryAccountFile)
{
    Open();
    auto all = Everything();
    // Keys are upper-cased names and values are the source lines, so "alice" is found under
    // "ALICE".
    EXPECT_EQ(ValueOf(all[0], fixture::Key("ALICE")),
              fixture::Key("alice:x:1026:100:Alice;, Lab ;;1:/var/services/homes/alice:/bin/sh"));
    EXPECT_EQ(ValueOf(all[0], fixture::Key("ROOT")), fixture::Key("root:x:0:0:root:/root:/bin/ash"));
    EXPECT_EQ(ValueOf(all[1], fixture::Key("BOB")), fixture::Key("bob:1:"));
    EXPECT_EQ(ValueOf(all[2], fixture::Key("ALICE")),
              fixture::Key("alice:$1$Ab3De6Gh$ZcdCp7PhwvOzbgDZuoKXe/:19000:100000:99999:7::20000:"));
    EXPECT_EQ(ValueOf(all[3], fixture::Key("GUEST")).substr(0, 11), "guest:1025:");
    // The uid part keys each uid as 16 zero-padded digits and maps it to the upper-cased name;
    // "#CURRENT_UID" holds the next uid as 4 bytes, 1027 with the default files.
    EXPECT_EQ(ValueOf(all[4], fixture::Key("0000000000001026")), fixture::Key("ALICE"));
    EXPECT_EQ(ValueOf(all[4], fixture::Key("0000000000000000")), fixture::Key("ROOT"));
    EXPECT_EQ(ValueOf(all[4], "#CURRENT_UID"), Bytes4(1027));
    EXPECT_NE(ValueOf(all[5], fixture::Key("ALICE")), "<absent>");

    const struct {
        int part;
        const char *file;
    } times[] = {{0, "/etc/passwd"},
                 {4, "/etc/passwd"},
                 {2, "/etc/shadow"},
                 {1, "/etc/qorvuser.conf"},
                 {3, "/usr/qorv/etc/private/smbpasswd"},
                 {5, "/etc/qorvappprivilege.conf"}};
    // passwd feeds two parts, so both carry its time. Each part records its source's mtime under
    // "#QORV@SYNC@TIME" and a deprecated mark of 0, and the rebuild checks compare the files
    // against these times.
    for (const auto &t : times) {
        struct stat st;
        ASSERT_EQ(stat(t.file, &st), 0);
        EXPECT_EQ(ValueOf(all[t.part], "#QORV@SYNC@TIME"), Bytes4(static_cast<uint32_t>(st.st_mtime)))
            << kUserDbSuffixes[t.part] << " records the time of " << t.file;
        EXPECT_EQ(ValueOf(all[t.part], fixture::Key("#QORV@DEPRECATED")), Bytes4(0));
    }
}

TEST_F(UserDbBuild, UidIndexLine)
{
    const struct {
        const char *conf;
        uint32_t current;
    } cases[] = {
        {"#$_@UID__INDEX@_$2000$\n", 2000},
        {"#$_@UID__INDEX@_$5200$\n", 1027},
        {"#$_@UID__INDEX@_$1000$\n", 1027},
        {"# no index line\n", 1027},
        {"#$_@UID__INDEX@_$1500\n#$_@UID__INDEX@_$1600$\n#$_@UID__INDEX@_$1700$\n", 1600},
        {"#$_@UID__INDEX@_$1500\n", 1500},
        {"alice:0:#$_@UID__INDEX@_$3000$\n", 3000},
    };
    for (const auto &c : cases) {
        fixture::AccountFiles f = files;
        f.userConf = c.conf;
        fixture::LayOutAccounts(f);
        Open();
        EXPECT_EQ(ValueOf(Everything()[4], "#CURRENT_UID"), Bytes4(c.current)) << c.conf;
    }
}

TEST_F(UserDbBuild, PasswdLines)
{
    fixture::AccountFiles f = files;
    // A line with only two ':' is skipped, and uid 0 is accepted like any other number.
    f.passwd += "twocolons:x:1030\n# comment:x:1:1::::\nzero:x:0:0::/:/bin/sh\n";
    fixture::LayOutAccounts(f);
    Open();
    auto all = Everything();
    EXPECT_EQ(ValueOf(all[0], fixture::Key("TWOCOLONS")), "<absent>") << "a line with two ':' is skipped";
    EXPECT_EQ(ValueOf(all[0], fixture::Key("ZERO")), fixture::Key("zero:x:0:0::/:/bin/sh"));

    // A uid that is not a number, or is empty, fails the whole build: Open returns null and syslog
    // names the passwd step.
    for (const char *bad : {"bad:x:abc:100::/:/bin/sh\n", "bad:x::100::/:/bin/sh\n"}) {
        f.passwd = files.passwd + bad;
        fixture::LayOutAccounts(f);
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVUserDBOpen(), nullptr) << bad;
        EXPECT_TRUE(fixture::SyslogHas("UserDBPasswdBuild() failed! qorverr=0x4000")) << bad;
        EXPECT_FALSE(fixture::Exists("/tmp/.db.user.name.2668")) << "a failed build moves nothing into place";
    }
}

TEST_F(UserDbBuild, DomainUsersOnlyWhileAMemberWithSambaRunning)
{
    // "DOM\carl:1" is an ordinary entry, "DOM\dora:x:2" has two ':', and the last line has none.
    fixture::WriteFile("/usr/qorv/etc/private/domain_user", "DOM\\carl:1\nDOM\\dora:x:2\nno colon here\n");
    fixture::WriteFile("/usr/qorv/etc/private/ldap_user", "erin@example.com:3\n");
    const struct {
        const char *security, *runsamba, *ldap;
        bool domain, directory;
    } cases[] = {
        {"ads", "yes", "no", true, false},
        {"domain", "yes", "yes", true, true},
        {"ads", "no", "no", false, false},
        {"user", "yes", "YES", false, true},
    };
    // Domain users load only when security is ads or domain and runsamba is yes; directory users
    // load when ldapbinded is yes in any case, whatever the Samba state.
    for (const auto &c : cases) {
        Domain(c.security, c.runsamba);
        // Laid out again to add ldapbinded next to the same code page and runsamba value.
        fixture::Appliance a;
        a.info = {{"codepage", "enu"}, {"runsamba", c.runsamba}, {"ldapbinded", c.ldap}};
        fixture::LayOut(a);
        fixture::LayOutAccounts(files);
        Open();
        Records names = Everything()[0];
        EXPECT_EQ(ValueOf(names, fixture::Key("DOM\\CARL")) != "<absent>", c.domain) << c.security << c.runsamba;
        if (c.domain) {
            // A domain user is stored as a passwd-like line with uid and gid -1 and the remaining
            // fields empty.
            EXPECT_EQ(ValueOf(names, fixture::Key("DOM\\CARL")), fixture::Key("DOM\\carl:x:-1:-1:::"));
            // "DOM\dora:x:2" splits at its last ':', so the name is "DOM\dora:x" and the key is
            // "DOM\DORA:X".
            EXPECT_EQ(ValueOf(names, fixture::Key("DOM\\DORA:X")), fixture::Key("DOM\\dora:x:x:-1:-1:::"))
                << "the name is the text before the last ':'";
            struct stat st;
            stat("/usr/qorv/etc/private/domain_user", &st);
            // The domain list's mtime is recorded under its own sync key, which carries the file's
            // path.
            EXPECT_EQ(ValueOf(names, fixture::Key("#QORV@SYNC@TIME@/usr/qorv/etc/private/domain_user")),
                      Bytes4(static_cast<uint32_t>(st.st_mtime)));
        }
        EXPECT_EQ(ValueOf(names, fixture::Key("ERIN@EXAMPLE.COM")) != "<absent>", c.directory) << c.ldap;
    }
}

TEST_F(UserDbBuild, MissingDomainListOnlyLosesTheDomainUsers)
{
    // ads membership with Samba running, but no domain_user file.
    Domain("ads", "yes");
    Open();
    // Local users still load. Only the domain step fails; it is logged to syslog and reported once
    // through qorvlogset1 with the arguments shown.
    EXPECT_NE(ValueOf(Everything()[0], fixture::Key("ALICE")), "<absent>");
    EXPECT_TRUE(fixture::SyslogHas("UserDBDomainBuild() failed! qorverr=0x0900"));
    auto calls = fixture::ToolCalls("/usr/qorv/bin/qorvlogset1");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"sys", "err", "0x1180050A"}));
}

TEST_F(UserDbBuild, PartSizeTriggersARebuild)
{
    Open();
    Close();
    for (const char *suffix : kUserDbSuffixes) {
        struct stat st;
        ASSERT_EQ(stat((std::string("/tmp/.db.user") + suffix).c_str(), &st), 0);
        // Every part of a fresh build is at least 8192 bytes, so opening it again does not count
        // it as small.
        EXPECT_GE(st.st_size, 8192) << suffix << " of a fresh database is not taken for small";
    }
    struct stat st;
    ASSERT_EQ(stat("/tmp/.db.user.misc.2668", &st), 0);
    // The misc part sits exactly at 8192, the edge of the size check, and keeping the same inode
    // after the next Open shows that 8192 passes.
    ASSERT_EQ(st.st_size, 8192) << "the misc part of a small unit is two pages";
    ino_t built = NamePart();
    Open();
    EXPECT_EQ(NamePart(), built) << "8192 bytes are enough";
    Close();

    // A whole database file of small pages: opened, then found too small.
    auto misc = fixture::UserDbRecords(".misc.2668");
    // Reloads the misc part's records into a new file with 512-byte pages, so the same records
    // take fewer than 8192 bytes.
    std::string input;
    for (const auto &[key, value] : misc) {
        // db5.3_load -T reads each key and each value as one text line; writing every byte as
        // "\xx" lets any byte, newline included, fit that form.
        auto hex = [](const std::string &bytes) {
            std::string text;
            char sz[4];
            for (unsigned char c : bytes) {
                snprintf(sz, sizeof(sz), "\\%02x", c);
                text += sz;
            }
            return text;
        };
        input += hex(key) + "\n" + hex(bdbtest::Scrambled(value)) + "\n";
    }
    unlink("/tmp/.db.user.misc.2668");
    auto load =
        fixture::Run({"db5.3_load", "-T", "-t", "btree", "-c", "db_pagesize=512", "/tmp/.db.user.misc.2668"}, input);
    ASSERT_EQ(load.exitCode, 0) << load.err;
    ASSERT_EQ(stat("/tmp/.db.user.misc.2668", &st), 0);
    ASSERT_LT(st.st_size, 8192);
    // The file opens, but the size check finds it under 8192, rebuilds and logs the size it saw.
    Open();
    EXPECT_NE(NamePart(), built);
    EXPECT_TRUE(
        fixture::SyslogHas("st_size(/tmp/.db.user.misc.2668)=" + std::to_string(st.st_size) + ", so rebuild db."));
    Close();

    built = NamePart();
    // 8191 bytes is one byte under the limit, and it rebuilds too.
    ASSERT_EQ(truncate("/tmp/.db.user.misc.2668", 8191), 0);
    Open();
    EXPECT_NE(NamePart(), built) << "8191 bytes are not";
}

TEST_F(UserDbBuild, TouchedFilesTriggerARebuild)
{
    const struct {
        const char *file;
        bool rebuilds;
    } cases[] = {
        {"/etc/passwd", true},
        {"/etc/shadow", true},
        {"/etc/qorvuser.conf", true},
        {"/etc/qorvappprivilege.conf", true},
        {"/usr/qorv/etc/private/smbpasswd", false},
    };
    for (const auto &c : cases) {
        fixture::LayOutAccounts(files);
        Open();
        Close();
        ino_t built = NamePart();
        // The mtime is set 100 seconds ahead so it differs from the recorded time even when the
        // files were laid out in the same second.
        SetMtime(c.file, time(nullptr) + 100);
        Open();
        // A change to passwd, shadow, qorvuser.conf or the privilege file rebuilds; a newer
        // smbpasswd alone does not.
        EXPECT_EQ(NamePart() != built, c.rebuilds) << "touching " << c.file;
    }
}

TEST_F(UserDbBuild, AHolderReopensAtItsNextCheck)
{
    Open();
    // toChild carries the parent's go byte and fromChild the child's ready byte; each side closes
    // the ends it does not use.
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // The holder: reads through its handle, so the pages with the
        // deprecated mark are in its cache, then waits for the rebuild.
        close(toChild[1]);
        close(fromChild[0]);
        PQORVUSERDB pHeld = QORVUserDBOpen();
        PQORVUSER pUser = nullptr;
        // ok needs the open, the read and a deprecated mark of 0 to all hold; the parent checks
        // this through the 'y' byte.
        bool ok = pHeld && QORVUserDBGet(pHeld, "ALICE", &pUser) == 0 && QLIBCBdbDeprecatedGet(pHeld->pPWDName) == 0;
        char c = ok ? 'y' : 'n';
        // _exit leaves the child without running the test framework's exit handlers; status 10
        // marks a failed pipe exchange.
        if (write(fromChild[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1) {
            _exit(10);
        }
        ino_t before = NamePart();
        // Must return 1: the holder sees the mark set by the parent's rebuild and reopens the new
        // files instead of building its own.
        int ret = QORVUserDBCheckAndRebuild(&pHeld);
        int exitCode = 0;
        if (ret != 1) {
            exitCode = 1; // did not reopen
        } else if (NamePart() != before) {
            exitCode = 2; // rebuilt a second time instead of reopening
        } else if (QORVUserDBGet(pHeld, "ZED", &pUser) != 0) {
            exitCode = 3; // still the old files
        }
        QORVUserFree(pUser);
        QORVUserDBClose(pHeld);
        _exit(exitCode);
    }
    close(toChild[0]);
    close(fromChild[1]);
    char c = 'n';
    ASSERT_EQ(read(fromChild[0], &c, 1), 1);
    ASSERT_EQ(c, 'y') << "the holder could not read";

    fixture::AccountFiles f = files;
    f.passwd += "zed:x:1030:100::/var/services/homes/zed:/bin/sh\n";
    f.shadow += "zed:*:19000:0:99999:7:::\n";
    fixture::WriteFile("/etc/passwd", f.passwd);
    fixture::WriteFile("/etc/shadow", f.shadow, 0600);
    SetMtime("/etc/passwd", time(nullptr) + 100);
    // Open sees the newer passwd and rebuilds, so the new name part holds ZED before the child is
    // told to go.
    Open(); // this process rebuilds
    Close();
    auto old = fixture::UserDbRecords(".name.2668");
    EXPECT_NE(ValueOf(old, fixture::Key("ZED")), "<absent>");

    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 0 means the child reopened the new files; 10 means the pipe exchange failed.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no reopen, 2: a second rebuild, 3: still the old files";
}

TEST_F(UserDbBuild, DeprecatedMarkReachesTheOldFiles)
{
    Open();
    // Another handle on the same files: it is the one rebuilt behind.
    PQORVUSERDB pOld = QORVUserDBOpen();
    // pOld holds the shadow part open; after the rebuild its file is replaced, but this descriptor
    // still reaches the old one.
    ASSERT_NE(pOld, nullptr);
    // Berkeley DB's fd method gives the descriptor under the wrapper's shadow part.
    int fd = pOld->pPWDShadow->pDb->fd(pOld->pPWDShadow->pDb);
    std::string oldPath = "/proc/self/fd/" + std::to_string(fd);
    SetMtime("/etc/shadow", time(nullptr) + 100);
    // With shadow newer, db is rebuilt and reopened and the call returns 1; the rebuild sets the
    // deprecated mark in the old files, where other holders find it.
    ASSERT_EQ(QORVUserDBCheckAndRebuild(&db), 1);
    // Copied out through the descriptor that still holds it: the wrapper
    // opens no link, and a descriptor's entry in /proc is one.
    fixture::WriteFile("/tmp/old.shadow.2668", fixture::ReadFile(oldPath), 0600);
    PQLIBBDB pOldFile = QLIBCBdbOpen("/tmp/old.shadow.2668", O_RDONLY, 0);
    ASSERT_NE(pOldFile, nullptr);
    // The copy of the old file reads 1, the mark that other processes see through their open
    // handles.
    EXPECT_EQ(QLIBCBdbDeprecatedGet(pOldFile), 1) << "what other processes read from the old file";
    QLIBCBdbClose(pOldFile);
    QORVUserDBClose(pOld);
}

TEST_F(UserDbBuild, DamagedPartIsReplacedAndLeftBehind)
{
    Open();
    // The Samba part cut to 100 bytes no longer holds a whole database.
    ASSERT_EQ(truncate("/tmp/.db.user.smb.2668", 100), 0);
    EXPECT_EQ(QORVUserDBCheckAndRebuild(&db), 1) << "the damaged part cannot take the mark; the reopen goes on";
    // The reopened handle finds alice and reads her full user, so the rebuilt parts are in place.
    EXPECT_EQ(QORVUserDBCheckExists(db, "ALICE", 5, nullptr, 0), 1);
    PQORVUSER pUser = nullptr;
    EXPECT_EQ(QORVUserDBGet(db, "ALICE", &pUser), 0);
    QORVUserFree(pUser);
}

TEST_F(UserDbBuild, DumpWritesTheFilesInUidOrder)
{
    Open();
    PQORVUSER pUser = nullptr;
    // Carol gets uid 1028 and a GECOS with ':' and ';', aaron gets uid 1021, and bob is deleted,
    // so the dump must order, escape and drop lines.
    ASSERT_EQ(QORVUserAlloc(&pUser, "Carol", "Secret123", 1028, 100, "C:;", nullptr, nullptr, -1, 0, "c@x"), 0);
    ASSERT_EQ(QORVUserDBSet(db, nullptr, 0, pUser), 0);
    ASSERT_EQ(QORVUserAlloc(&pUser, "aaron", "pw", 1021, 100, "", nullptr, nullptr, -1, 0, ""), 0);
    ASSERT_EQ(QORVUserDBSet(db, nullptr, 0, pUser), 0);
    QORVUserFree(pUser);
    ASSERT_EQ(QORVUserDBDelete(db, "BOB"), 0);
    ASSERT_EQ(QORVUserDBDump(db), 0);
    // The dump writes each file through a ".tmp" file and renames it into place; none is left
    // behind.
    EXPECT_FALSE(fixture::Exists("/etc/passwd.tmp"));

    fixture::AccountFiles now = fixture::ReadAccountFiles();
    std::vector<std::string> names;
    // Collects the text before the first ':' of each line; each step moves pos just past the next
    // '\n', so the loop ends at the file's size when the last line ends in '\n'.
    for (size_t pos = 0; pos < now.passwd.size(); pos = now.passwd.find('\n', pos) + 1) {
        names.push_back(now.passwd.substr(pos, now.passwd.find(':', pos) - pos));
    }
    // Lines come in uid order with each name in its own case, so aaron's 1021 puts him ahead of
    // admin, guest and alice.
    EXPECT_EQ(names, (std::vector<std::string>{"root", "daemon", "aaron", "sshd", "nobody", "admin", "guest", "alice",
                                               "Carol"}));
    // The default home and shell are filled in, and "C:;" is written with the same escapes as
    // privilege ids.
    EXPECT_NE(now.passwd.find("Carol:x:1028:100:C;,;;:/var/services/homes/Carol:/bin/csh\n"), std::string::npos);
    // The index line and the header comment stay first, and the index still reads 1027.
    EXPECT_EQ(now.userConf.substr(0, now.userConf.find("aaron:")),
              "#$_@UID__INDEX@_$1027$\n# record user misc, format \"user_name:user_privilege:user_mail\"\n");
    EXPECT_NE(now.userConf.find("Carol:0:c@x\n"), std::string::npos);
    // Only alice's privilege line remains, and bob has no Samba line.
    EXPECT_EQ(now.appPrivilege, "ALICE:QORV.FTP:QORV.WebDav\n");
    EXPECT_EQ(now.smbpasswd.find("bob:"), std::string::npos);

    // The dump recorded the new times: the next open does not rebuild.
    Close();
    ino_t dumped = NamePart();
    Open();
    // The same inode: the open did not rebuild.
    EXPECT_EQ(NamePart(), dumped);
}

TEST_F(UserDbBuild, DumpWritesEachUserOnce)
{
    // Two lines of one name: the last is the user, named by two uid records.
    fixture::AccountFiles f = files;
    f.passwd += "ALICE:x:1030:100::/var/services/homes/ALICE:/bin/sh\n";
    fixture::LayOutAccounts(f);
    Open();
    // The later "ALICE" line won, so the lower-case line is gone and "ALICE" is written once even
    // though two uid records name it.
    ASSERT_EQ(QORVUserDBDump(db), 0);
    std::string passwd = fixture::ReadFile("/etc/passwd");
    EXPECT_EQ(passwd.find("alice:"), std::string::npos);
    size_t first = passwd.find("ALICE:x:1030:");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(passwd.find("ALICE:x:1030:", first + 1), std::string::npos) << "no second copy: " << passwd;
}

TEST_F(UserDbBuild, DumpOfManyUsersGivesBackTheFilesTheyWereBuiltFrom)
{
    // Names whose key order is not their uid order (uids fall as the names
    // rise, one name is the start of another, letters in both cases), some
    // users without a misc or Samba line or a privilege list.
    fixture::AccountFiles f;
    f.passwd = "root:x:0:0:root:/root:/bin/ash\n";
    f.shadow = "root:*:10933:0:99999:7:::\n";
    f.userConf = "#$_@UID__INDEX@_$5000$\n# record user misc, format \"user_name:user_privilege:user_mail\"\n";
    std::vector<std::pair<std::string, std::string>> privileges;
    // i=0 gives uid 1024 and "Ann3000", with no "x" because 0 is a multiple of 7; i=1 gives uid
    // 1025 and "u2999x". The numbers fall as the uids rise, so key order and uid order differ.
    const int kUsers = 3000;
    for (int i = 0; i < kUsers; ++i) {
        int uid = 1024 + i;
        int n = kUsers - i;
        std::string name = (i % 3 == 0 ? "Ann" : "u") + std::to_string(n) + (i % 7 == 0 ? "" : "x");
        std::string sUid = std::to_string(uid);
        f.passwd += name + ":x:" + sUid + ":100:User " + sUid + ":/var/services/homes/" + name + ":/bin/sh\n";
        f.shadow += name + ":$1$abcdefgh$0123456789abcdefghijkl:19000:0:99999:7:::\n";
        // Every fifth user has no misc line, every fourth no Samba line, and every tenth a
        // privilege line keyed by the upper-cased name.
        if (i % 5 != 0) {
            f.userConf += name + ":0:" + name + "@example.com\n";
        }
        if (i % 4 != 0) {
            f.smbpasswd += name + ":" + sUid +
                           ":E52CAC67419A9A224A3B108F3FA6CB6D:8846F7EAEE8FB117AD06BDD830B7586C:[U          ]:"
                           "LCT-5F000000:\n";
        }
        if (i % 10 == 0) {
            std::string upper = name;
            std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
            privileges.emplace_back(upper, upper + ":QORV.FTP:QORV.WebDav\n");
        }
    }
    // Sorted by key, which is the order the dump writes privilege lines in, so the expected file
    // can match byte for byte.
    std::sort(privileges.begin(), privileges.end());
    for (const auto &[key, line] : privileges) {
        f.appPrivilege += line;
    }
    fixture::LayOutAccounts(f);

    // The whole round trip must give back each of the five files exactly.
    Open();
    ASSERT_EQ(QORVUserDBDump(db), 0);
    fixture::AccountFiles dumped = fixture::ReadAccountFiles();
    EXPECT_EQ(dumped.passwd, f.passwd);
    EXPECT_EQ(dumped.shadow, f.shadow);
    EXPECT_EQ(dumped.userConf, f.userConf);
    EXPECT_EQ(dumped.smbpasswd, f.smbpasswd);
    EXPECT_EQ(dumped.appPrivilege, f.appPrivilege);
}

TEST_F(UserDbBuild, BuildChangeDumpRebuildGivesTheSameRecords)
{
    Open();
    PQORVUSER pUser = nullptr;
    // Carol's GECOS needs escapes and she has non-default values in the later arguments, so these
    // fields go through writing and parsing in both directions.
    ASSERT_EQ(QORVUserAlloc(&pUser, "Carol", "Secret123", 1028, 100, "a:b;c", nullptr, nullptr, 20500, 1, "c@x"), 0);
    ASSERT_EQ(QORVUserDBSet(db, nullptr, 0, pUser), 0);
    QORVUserFree(pUser);
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    QLIBCSzListPush(&psl, "QORV.A:with;colon");
    QLIBCSzListPush(&psl, "QORV.B");
    QLIBCSzListSort(psl, QLIBSZLIST_SORT_CASE); // lists are stored sorted
    // Stored directly under "Carol", with an id that holds both ':' and ';'.
    ASSERT_EQ(QLIBCListDBSet1(db->pPWDAppPrivilege, "Carol", psl, 0), 0);
    QLIBCSzListFree(psl);
    ASSERT_EQ(QORVUserDBDump(db), 0);
    std::vector<Records> dumped = Everything();

    // Rebuilds from the dumped files; all six parts must match the ones from before, record for
    // record.
    ASSERT_EQ(QORVUserDBRebuild(), 0);
    EXPECT_EQ(Everything(), dumped) << "the files hold exactly what the database held";
}

TEST_F(UserDbBuild, DumpKeepsOnlyTheMemberDomainsPrivileges)
{
    // Domain security with the workgroup written in mixed case as "Dom".
    fixture::WriteFile("/usr/qorv/etc/smb.conf", "[global]\n\tworkgroup = Dom\n\tsecurity = domain\n");
    Open();
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    QLIBCSzListPush(&psl, "QORV.FTP");
    for (const char *name : {"Dom\\carl", "OTHER\\olga", "bob"}) {
        ASSERT_EQ(QLIBCListDBSet1(db->pPWDAppPrivilege, name, psl, 0), 0);
    }
    QLIBCSzListFree(psl);
    ASSERT_EQ(QORVUserDBDump(db), 0);
    std::string lines = fixture::ReadFile("/etc/qorvappprivilege.conf");
    // The dumped key is upper case, and "Dom\carl" is kept as a member of "Dom"; a name with
    // another domain prefix is dropped, and names with no prefix are kept.
    EXPECT_NE(lines.find("DOM\\CARL:QORV.FTP\n"), std::string::npos) << "the member domain's users stay: " << lines;
    EXPECT_EQ(lines.find("OTHER\\OLGA"), std::string::npos) << "another domain's users go";
    EXPECT_NE(lines.find("BOB:QORV.FTP\n"), std::string::npos);
    EXPECT_NE(lines.find("ALICE:"), std::string::npos);
}

TEST_F(UserDbBuild, APrivilegeListWithALineEndIsLeftOutOfTheDump)
{
    // A hand-edited file: the carriage return inside a line is read as part
    // of a privilege, which no line of the file can hold.
    fixture::AccountFiles f = files;
    f.appPrivilege = "ALICE:QORV.FTP:QORV.Web\rDav\nBOB:QORV.FTP\n";
    fixture::LayOutAccounts(f);
    Open();
    ASSERT_EQ(QORVUserDBDump(db), 0);
    // Only ALICE's line is dropped; BOB's stays, and the dump still returns 0.
    EXPECT_EQ(fixture::ReadFile("/etc/qorvappprivilege.conf"), "BOB:QORV.FTP\n");
}

TEST_F(UserDbBuild, HashFilesHaveTheirModeBeforeTheFirstByte)
{
    // shadow starts out readable by others, a mode that must not reach the new file.
    chmod("/etc/shadow", 0644);
    Open();
    // A left-over temporary file open to all, turned into a pipe: the dump
    // blocks on it, so what it looks like when the first byte arrives can
    // be seen.
    unlink("/etc/shadow.tmp");
    // A FIFO in place of the temporary file makes the dump's open and writes wait until this
    // process reads. The chmod after mkfifo sets 0666 whatever the umask.
    ASSERT_EQ(mkfifo("/etc/shadow.tmp", 0666), 0);
    chmod("/etc/shadow.tmp", 0666);
    pid_t pid = fork();
    if (pid == 0) {
        // The child inherits db and runs the dump; _exit keeps it out of the test framework.
        _exit(QORVUserDBDump(db) == 0 ? 0 : 1);
    }
    int fd = open("/etc/shadow.tmp", O_RDONLY);
    ASSERT_GE(fd, 0);
    char first = 0;
    ASSERT_EQ(read(fd, &first, 1), 1);
    // The pipe itself, not its path: once the rest fits the pipe the dump
    // may already have renamed it over "/etc/shadow".
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    // Checked when the first byte arrives: the mode is already 0600 before any data can be read.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "owner only, as the old mode let others read, before any byte";
    char rest[4096];
    // Drains the rest so the child can finish and be reaped.
    while (read(fd, rest, sizeof(rest)) > 0) {
    }
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    unlink("/etc/shadow.tmp");
}

TEST_F(UserDbBuild, DumpOnAFullDiskLeavesTheFilesAndRebuildsNext)
{
    // A 64 KB tmpfs holds only the private directory, so only the file system of the Samba file
    // fills up.
    fixture::Mount("tmpfs", "/usr/qorv/etc/private", "size=64k");
    fixture::LayOutAccounts(files);
    // An empty file first, filled below until write fails.
    fixture::WriteFile("/usr/qorv/etc/private/filler", std::string(0, 'x'));
    {
        // Fill what is left of the file system.
        int fd = open("/usr/qorv/etc/private/filler", O_WRONLY);
        std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }
    fixture::AccountFiles before = fixture::ReadAccountFiles();
    Open();
    PQORVUSER pUser = nullptr;
    ASSERT_EQ(QORVUserAlloc(&pUser, "carol", "pw", 1028, 100, "", nullptr, nullptr, -1, 0, ""), 0);
    ASSERT_EQ(QORVUserDBSet(db, nullptr, 0, pUser), 0);
    QORVUserFree(pUser);
    QLIBCErrSetCode(0);
    // The dump fails with ERR_NO_SPACE and leaves all five files as they were, with no ".tmp" file
    // left.
    EXPECT_EQ(QORVUserDBDump(db), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SPACE);
    fixture::AccountFiles after = fixture::ReadAccountFiles();
    EXPECT_EQ(after.passwd, before.passwd);
    EXPECT_EQ(after.shadow, before.shadow);
    EXPECT_EQ(after.userConf, before.userConf);
    EXPECT_EQ(after.smbpasswd, before.smbpasswd);
    EXPECT_EQ(after.appPrivilege, before.appPrivilege);
    for (const char *tmp : {"/etc/passwd.tmp", "/etc/shadow.tmp", "/etc/qorvuser.conf.tmp",
                            "/usr/qorv/etc/private/smbpasswd.tmp", "/etc/qorvappprivilege.tmp"}) {
        EXPECT_FALSE(fixture::Exists(tmp)) << tmp;
    }
    // The change the dump could not write does not outlive it.
    Close();
    Open();
    // carol is gone after the reopen: the next open rebuilds from the unchanged files.
    EXPECT_EQ(QORVUserDBCheckExists(db, "CAROL", 5, nullptr, 0), 0);
    Close();
    // Unmounting brings back the directory's earlier contents.
    fixture::Run({"umount", "/usr/qorv/etc/private"});
}

TEST_F(UserDbBuild, DumpStoppedBetweenRenamesRebuildsNext)
{
    Open();
    PQORVUSER pUser = nullptr;
    ASSERT_EQ(QORVUserAlloc(&pUser, "carol", "pw", 1028, 100, "", nullptr, nullptr, -1, 0, ""), 0);
    ASSERT_EQ(QORVUserDBSet(db, nullptr, 0, pUser), 0);
    QORVUserFree(pUser);
    // "/etc/passwd" cannot be replaced: the privilege, Samba and shadow
    // files are renamed, then the dump stops.
    std::string passwd = fixture::ReadFile("/etc/passwd");
    unlink("/etc/passwd");
    // A directory with an entry in it now sits at /etc/passwd, and a file cannot be renamed over
    // it.
    fixture::MakeDirs("/etc/passwd/in-the-way");
    EXPECT_EQ(QORVUserDBDump(db), -1);
    // The rename error comes after shadow was already replaced, so shadow already holds carol.
    EXPECT_EQ(QLIBCErrGet(), ERR_RENAME);
    EXPECT_NE(fixture::ReadFile("/etc/shadow").find("carol:"), std::string::npos);

    // Before this process closes the database, its files already say
    // "rebuild": a process killed here leaves no stale cache.
    for (const char *suffix : kUserDbSuffixes) {
        EXPECT_EQ(ValueOf(fixture::UserDbRecords(suffix), "#QORV@SYNC@TIME"), Bytes4(0)) << suffix;
    }
    // passwd is a plain file again before the handle closes.
    fixture::RemoveTree("/etc/passwd");
    fixture::WriteFile("/etc/passwd", passwd);
    Close();
    ino_t stale = NamePart();
    Open();
    // The zero sync times force a rebuild on the next open.
    EXPECT_NE(NamePart(), stale);
}
