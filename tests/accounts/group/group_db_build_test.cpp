// The group database as a cache of the group files: the build from
// "/etc/group", "/etc/group_desc" and the domain and directory lists, the
// checks that decide on a rebuild, and the dump back into the files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>
#include <string>

#include "bdb_helpers.h"
#include "fixture.h"
#include "fixture_accountdb.h"
#include "fixture_accounts.h"
#include "fixture_groups.h"
#include "group_records.h"
#include "qlib_err.h"
#include "qorv_group.h"

namespace
{

using Records = bdbtest::Records;
using bdbtest::Bytes4;
using bdbtest::Inode;
using bdbtest::SetMtime;
using bdbtest::ValueOf;
using fixture::Key;

// The tests take a changed inode of this part as the sign that an open rebuilt the database, and
// an unchanged one as the sign that it did not.
ino_t NamePart()
{
    return Inode("/tmp/.db.group.name.2668");
}

// Each test starts from the default accounts and group files already laid out. `files` keeps that
// group layout so that tests can derive variants from it and compare dumps with it. TearDown
// closes any handle a test left open.
class GroupDbBuild : public testing::Test
{
  protected:
    void SetUp() override
    {
        fixture::LayOutAccountDbUnit("group");
        fixture::LayOutAccounts(fixture::DefaultAccountFiles());
        files = fixture::DefaultGroupFiles();
        fixture::LayOutGroups(files);
    }
    void TearDown() override { Close(); }
    // Any held handle is closed first, so every call is a fresh open, which is where the tests
    // expect the rebuild checks to run. On failure the library's error code is shown in hex.
    void Open()
    {
        Close();
        db = QORVGroupDBOpen();
        ASSERT_NE(db, nullptr) << "the group database does not open: 0x" << std::hex << QLIBCErrGet();
    }
    // Resetting `db` after a successful close makes a second Close, or TearDown after a test's own
    // Close, do nothing.
    void Close()
    {
        if (db) {
            EXPECT_EQ(QORVGroupDBClose(db), 0);
            db = nullptr;
        }
    }
    // The handle is closed before the parts are read from disk. Results come in kGroupDbSuffixes
    // order, which the tests use as 0 = names, 1 = gids, 2 = descriptions.
    std::vector<Records> Everything()
    {
        Close();
        std::vector<Records> all;
        for (const char *suffix : kGroupDbSuffixes) {
            all.push_back(fixture::GroupDbRecords(suffix));
        }
        return all;
    }
    // `members` is taken by value, so the nullptr pushed as the list terminator never reaches the
    // caller's list. A null `szOldKey` is passed with length 0, as the tests do when storing a
    // group that is new.
    int Store(const char *szOldKey, const char *name, gid_t gid, std::vector<const char *> members = {})
    {
        members.push_back(nullptr);
        GroupPtr g;
        EXPECT_EQ(QORVGroupAlloc2(&g.p, name, gid, members.data()), 0);
        return QORVGroupDBSet(db, szOldKey, szOldKey ? static_cast<int>(strlen(szOldKey)) : 0, g.p);
    }

    // The default group files as laid out in SetUp; tests copy and edit them rather than change
    // them.
    fixture::GroupFiles files;
    PQORVGROUPDB db = nullptr;
};

} // namespace

// Group names are stored under upper-case keys. Gids are stored as 16-digit zero-padded keys, so
// gid 65536 is the key "0000000000065536", and that key maps back to the name key.
TEST_F(GroupDbBuild, LoadsBothFilesWithMembersThatExist)
{
    Open();
    auto all = Everything();
    EXPECT_EQ(ValueOf(all[0], Key("SALES")), Key("sales:x:65536:alice,bob"))
        << "ALICE as stored, nobody and carol (no such user) left out";
    EXPECT_EQ(ValueOf(all[0], Key("ADMINISTRATORS")), Key("administrators:x:101:admin,alice"));
    EXPECT_EQ(ValueOf(all[0], Key("ROOT")), Key("root:x:0:"));
    EXPECT_EQ(ValueOf(all[1], Key("0000000000065536")), Key("SALES"));
    EXPECT_EQ(ValueOf(all[1], Key("0000000000000101")), Key("ADMINISTRATORS"));
    EXPECT_EQ(ValueOf(all[1], "#CURRENT_GID"), Bytes4(65537));
    EXPECT_EQ(ValueOf(all[2], Key("SALES")), Key("sales:The sales team: EMEA"));
    EXPECT_EQ(ValueOf(all[2], Key("DEV")), "<absent>");

    // Each part stores its source file's mtime as 4 bytes: the name and gid parts take it from
    // /etc/group, and the description part takes it from /etc/group_desc.
    const struct {
        int part;
        const char *file;
    } times[] = {{0, "/etc/group"}, {1, "/etc/group"}, {2, "/etc/group_desc"}};
    for (const auto &t : times) {
        struct stat st;
        ASSERT_EQ(stat(t.file, &st), 0);
        EXPECT_EQ(ValueOf(all[t.part], "#QORV@SYNC@TIME"), Bytes4(static_cast<uint32_t>(st.st_mtime)))
            << kGroupDbSuffixes[t.part] << " records the time of " << t.file;
        EXPECT_EQ(ValueOf(all[t.part], Key("#QORV@DEPRECATED")), Bytes4(0));
    }
    // Building reads /etc/group but must not rewrite it.
    EXPECT_EQ(fixture::ReadGroupFiles().group, files.group) << "the build leaves the file as it is";
}

// Each case replaces the first line of the default /etc/group with its own text. A line without
// its closing '$' is skipped, and of the two complete lines the first, 67000, is taken. The cases
// place 65535 and 100000 outside the accepted range, falling back to 65537, and 70000 and 95536
// inside it.
TEST_F(GroupDbBuild, GidIndexLine)
{
    const struct {
        const char *index;
        uint32_t current;
    } cases[] = {
        {"#$_@GID__INDEX@_$70000$\n", 70000},
        {"#$_@GID__INDEX@_$100000$\n", 65537},
        {"#$_@GID__INDEX@_$65535$\n", 65537},
        {"", 65537},
        {"#$_@GID__INDEX@_$66000\n#$_@GID__INDEX@_$67000$\n#$_@GID__INDEX@_$68000$\n", 67000},
        {"#$_@GID__INDEX@_$95536$\n", 95536},
    };
    for (const auto &c : cases) {
        fixture::GroupFiles f = files;
        f.group = c.index + files.group.substr(files.group.find('\n') + 1);
        fixture::LayOutGroups(f);
        Open();
        EXPECT_EQ(ValueOf(Everything()[1], "#CURRENT_GID"), Bytes4(c.current)) << c.index;
    }
    // Without an index the highest gid present counts, whatever it is.
    fixture::GroupFiles f = files;
    f.group = "big:x:200000:\nroot:x:0:\n";
    fixture::LayOutGroups(f);
    Open();
    EXPECT_EQ(ValueOf(Everything()[1], "#CURRENT_GID"), Bytes4(200000));
}

// A line needs three ':' separators; "twocolons:x:70001" has two and is skipped. The gid text
// "0070002" is stored as written, while its gid key is the parsed number 70002.
TEST_F(GroupDbBuild, GroupLines)
{
    fixture::GroupFiles f = files;
    f.group += "twocolons:x:70001\n# comment:x:1:\nzero:x:0:\nsame:x:0070002:bob\n";
    fixture::LayOutGroups(f);
    Open();
    auto all = Everything();
    EXPECT_EQ(ValueOf(all[0], Key("TWOCOLONS")), "<absent>") << "a line with two ':' is skipped";
    EXPECT_EQ(ValueOf(all[0], Key("ZERO")), Key("zero:x:0:"));
    EXPECT_EQ(ValueOf(all[0], Key("SAME")), Key("same:x:0070002:bob")) << "the id text stays as written";
    EXPECT_EQ(ValueOf(all[1], Key("0000000000070002")), Key("SAME"));

    // A single bad gid fails the whole open with ERR_OPEN: letters, an empty field, or 4294967296
    // (2^32, too large for 32 bits). The error code is cleared first so that the check sees only
    // what the open set.
    for (const char *bad : {"bad:x:abc:\n", "bad:x::\n", "bad:x:4294967296:\n"}) {
        f.group = files.group + bad;
        fixture::LayOutGroups(f);
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVGroupDBOpen(), nullptr) << bad;
        EXPECT_EQ(QLIBCErrGet(), ERR_OPEN) << bad;
        EXPECT_TRUE(fixture::SyslogHas("GroupDBLocalBuild() failed! qorverr=0x4000")) << bad;
        EXPECT_FALSE(fixture::Exists("/tmp/.db.group.name.2668")) << "a failed build moves nothing into place";
    }
}

// The cases show that domain groups are read only when security is ads or domain and runsamba is
// "yes". Directory groups are read when ldapbinded is yes, in any letter case. A line without ':'
// is dropped.
TEST_F(GroupDbBuild, DomainAndDirectoryGroups)
{
    fixture::WriteFile("/usr/qorv/etc/private/domain_group", "CORP\\staff:1\nCORP\\x:y:2\nno colon here\n");
    fixture::WriteFile("/usr/qorv/etc/private/ldap_group", "team@example.com:3\n");
    const struct {
        const char *security, *runsamba, *ldap;
        bool domain, directory;
    } cases[] = {
        {"ads", "yes", "no", true, false},
        {"domain", "yes", "yes", true, true},
        {"ads", "no", "no", false, false},
        {"user", "yes", "Yes", false, true},
    };
    for (const auto &c : cases) {
        fixture::WriteFile("/usr/qorv/etc/smb.conf", std::string("[global]\n\tworkgroup = CORP\n\trealm = CORP.EX\n"
                                                                 "\tsecurity = ") +
                                                         c.security + "\n");
        fixture::Appliance a;
        // Each case lays out its own settings and then the group files before opening, so every
        // open builds from that case's configuration.
        a.info = {{"codepage", "enu"}, {"runsamba", c.runsamba}, {"ldapbinded", c.ldap}};
        fixture::LayOut(a);
        fixture::LayOutGroups(files);
        Open();
        Records names = Everything()[0];
        EXPECT_EQ(ValueOf(names, Key("CORP\\STAFF")) != "<absent>", c.domain) << c.security << c.runsamba;
        if (c.domain) {
            // A domain entry becomes a group line "name:x:-1:". Its name runs up to the last ':',
            // so "CORP\\x:y:2" gives the name "CORP\\x:y" and the key "CORP\\X:Y".
            EXPECT_EQ(ValueOf(names, Key("CORP\\STAFF")), Key("CORP\\staff:x:-1:"));
            EXPECT_EQ(ValueOf(names, Key("CORP\\X:Y")), Key("CORP\\x:y:x:-1:")) << "the name ends at the last ':'";
            struct stat st;
            stat("/usr/qorv/etc/private/domain_group", &st);
            // The domain list's mtime is kept under a key that carries its path, apart from the
            // part's own sync time.
            EXPECT_EQ(ValueOf(names, Key("#QORV@SYNC@TIME@/usr/qorv/etc/private/domain_group")),
                      Bytes4(static_cast<uint32_t>(st.st_mtime)));
        }
        EXPECT_EQ(ValueOf(names, Key("TEAM@EXAMPLE.COM")) != "<absent>", c.directory) << c.ldap;
    }
}

// A domain list with no usable line is only logged, with no call to the log tool. A missing list
// fails the domain build, which is logged and reported through qorvlogset1, yet the local groups
// still build.
TEST_F(GroupDbBuild, DomainListWithoutNamesOrWithoutFile)
{
    fixture::WriteFile("/usr/qorv/etc/smb.conf", "[global]\n\tworkgroup = CORP\n\tsecurity = domain\n");
    fixture::Appliance a;
    a.info = {{"codepage", "enu"}, {"runsamba", "yes"}};
    fixture::LayOut(a);
    fixture::WriteFile("/usr/qorv/etc/private/domain_group", "nothing here\n");
    fixture::WriteFile("/usr/qorv/etc/private/domain_user", "");
    Open();
    EXPECT_TRUE(fixture::SyslogHas("domain group build nothing"));
    EXPECT_TRUE(fixture::ToolCalls("/usr/qorv/bin/qorvlogset1").empty());

    unlink("/usr/qorv/etc/private/domain_group");
    fixture::LayOutGroups(files);
    Open();
    EXPECT_NE(ValueOf(Everything()[0], Key("SALES")), "<absent>") << "the local groups are built all the same";
    EXPECT_TRUE(fixture::SyslogHas("GroupDBDomainBuild() failed! qorverr=0x0900"));
    auto calls = fixture::ToolCalls("/usr/qorv/bin/qorvlogset1");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"sys", "err", "0x1180050A"}));
}

// Without /etc/group_desc the open fails and no part is moved into place. An empty description
// file is enough for the open to succeed.
TEST_F(GroupDbBuild, MissingDescriptionFileFailsTheBuild)
{
    unlink("/etc/group_desc");
    EXPECT_EQ(QORVGroupDBOpen(), nullptr);
    EXPECT_FALSE(fixture::Exists("/tmp/.db.group.name.2668"));
    fixture::WriteFile("/etc/group_desc", "");
    Open();
}

// A deleted part is rebuilt at the next open. When that rebuild cannot be made, the open returns
// null and the part stays missing instead of being left half built.
TEST_F(GroupDbBuild, MissingPartIsRebuiltOnce)
{
    Open();
    Close();
    unlink("/tmp/.db.group.id.2668");
    Open();
    EXPECT_TRUE(fixture::Exists("/tmp/.db.group.id.2668"));
    Close();
    unlink("/tmp/.db.group.id.2668");
    unlink("/etc/group_desc"); // the rebuild cannot be made
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVGroupDBOpen(), nullptr);
    EXPECT_FALSE(fixture::Exists("/tmp/.db.group.id.2668"));
}

// An unchanged second open keeps the same inode. A part truncated to 4096 bytes, or a source file
// whose mtime is newer, forces a rebuild. The mtime is set 100 seconds ahead so that it differs
// from the recorded time even within the same second.
TEST_F(GroupDbBuild, RebuildTriggers)
{
    Open();
    Close();
    ino_t built = NamePart();
    Open();
    EXPECT_EQ(NamePart(), built) << "nothing changed, nothing rebuilt";
    Close();

    // A part of 4096 bytes is taken for damaged.
    ASSERT_EQ(truncate("/tmp/.db.group.id.2668", 4096), 0);
    Open();
    EXPECT_NE(NamePart(), built);
    Close();

    for (const char *file : {"/etc/group_desc", "/etc/group"}) {
        built = NamePart();
        SetMtime(file, time(nullptr) + 100);
        Open();
        EXPECT_NE(NamePart(), built) << "touching " << file;
        Close();
    }
}

// The child holds an open handle while the parent rewrites /etc/group and rebuilds. The child must
// then see return 1 from CheckAndRebuild, keep the parent's part (no second rebuild), and find
// NEWONE through its reopened handle.
TEST_F(GroupDbBuild, AHolderReopensAfterAnotherProcessRebuilt)
{
    Open();
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(toChild[1]);
        close(fromChild[0]);
        PQORVGROUPDB pHeld = QORVGroupDBOpen();
        bool ok = pHeld && QORVGroupDBCheckExists(pHeld, "SALES", 5, nullptr, 0) == 1;
        char c = ok ? 'y' : 'n';
        // The child reports its first lookup through one pipe and then blocks on the other until
        // the parent has rebuilt. It uses _exit so that no atexit handlers or test-framework
        // teardown run in the forked copy.
        if (write(fromChild[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1) {
            _exit(10);
        }
        // `before` is read only after the parent's rebuild, so a change here means the child
        // rebuilt again.
        ino_t before = NamePart();
        int ret = QORVGroupDBCheckAndRebuild(&pHeld);
        int exitCode = 0;
        if (ret != 1) {
            exitCode = 1;
        } else if (NamePart() != before) {
            exitCode = 2;
        } else if (QORVGroupDBCheckExists(pHeld, "NEWONE", 6, nullptr, 0) != 1) {
            exitCode = 3;
        }
        QORVGroupDBClose(pHeld);
        _exit(exitCode);
    }
    close(toChild[0]);
    close(fromChild[1]);
    char c = 'n';
    ASSERT_EQ(read(fromChild[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    fixture::WriteFile("/etc/group", files.group + "newone:x:70000:\n");
    SetMtime("/etc/group", time(nullptr) + 100);
    Open(); // this process rebuilds
    Close();
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no reopen, 2: a second rebuild, 3: still the old files";
}

// The dump writes groups in ascending gid order whatever their order in the file. It writes the
// index line from #CURRENT_GID, which is set here directly to 65540. It drops carol, who is no
// user, and keeps descriptions only for the groups that have one.
TEST_F(GroupDbBuild, ChangeDumpRebuildGivesAscendingGidOrder)
{
    fixture::GroupFiles f = files;
    f.group = "#$_@GID__INDEX@_$65537$\n"
              "zeta:x:65537:bob\n"
              "users:x:100:\n"
              "alpha:x:70000:alice,carol\n"
              "root:x:0:\n"
              "administrators:x:101:admin\n";
    f.groupDesc = "zeta:last letter\nalpha:first letter\n";
    fixture::LayOutGroups(f);
    Open();
    ASSERT_EQ(Store(nullptr, "mid", 65540, {"bob"}), 0);
    int32_t current = 65540;
    ASSERT_EQ(QLIBCBdbSet(db->pGRPGID, "#CURRENT_GID", 12, &current, sizeof(current)), 0);
    ASSERT_EQ(QORVGroupDBDump(db), 0) << std::hex << QLIBCErrGet();
    auto written = fixture::ReadGroupFiles();
    EXPECT_EQ(written.group, "#$_@GID__INDEX@_$65540$\n"
                             "root:x:0:\n"
                             "users:x:100:\n"
                             "administrators:x:101:admin\n"
                             "zeta:x:65537:bob\n"
                             "mid:x:65540:bob\n"
                             "alpha:x:70000:alice\n");
    EXPECT_EQ(written.groupDesc, "zeta:last letter\nalpha:first letter\n");
    // Both temporary files are gone once the dump is complete.
    EXPECT_FALSE(fixture::Exists("/etc/group_tmp"));
    EXPECT_FALSE(fixture::Exists("/etc/group_desc.tmp"));

    // The dump recorded the new files' times: no rebuild at the next open.
    Close();
    ino_t dumped = NamePart();
    auto before = Everything();
    Open();
    EXPECT_EQ(NamePart(), dumped);
    Close();

    // A rebuild from the dumped files gives the very same records.
    fixture::LayOutGroups(written);
    Open();
    auto rebuilt = Everything();
    // Keys beginning "#QORV@" hold sync times and markers that can differ between builds; only the
    // remaining records must match. `rfind(prefix, 0) == 0` tests for that prefix.
    for (int i = 0; i < 3; ++i) {
        Records a, b;
        for (const auto &r : before[i]) {
            if (r.first.rfind("#QORV@", 0) != 0) {
                a.push_back(r);
            }
        }
        for (const auto &r : rebuilt[i]) {
            if (r.first.rfind("#QORV@", 0) != 0) {
                b.push_back(r);
            }
        }
        EXPECT_EQ(a, b) << kGroupDbSuffixes[i];
    }
}

// The name number falls as the gid rises, for example i=0 gives "Team3000" with gid 65536 and i=1
// gives "g2999x" with gid 65537. Every fourth group gets no description. An exact round trip
// therefore shows that the dump follows gid order and not key order.
TEST_F(GroupDbBuild, DumpOfManyGroupsGivesBackTheFilesTheyWereBuiltFrom)
{
    // Names whose key order is not their gid order (gids fall as the names
    // rise, one name is the start of another, letters in both cases), some
    // groups without a description, members spelled as the users are.
    fixture::GroupFiles f;
    f.group = "#$_@GID__INDEX@_$70000$\nroot:x:0:\nusers:x:100:admin,alice\n";
    const int kGroups = 3000;
    for (int i = 0; i < kGroups; ++i) {
        int n = kGroups - i;
        std::string name = (i % 3 == 0 ? "Team" : "g") + std::to_string(n) + (i % 7 == 0 ? "" : "x");
        f.group += name + ":x:" + std::to_string(65536 + i) + ":" + (i % 2 ? "alice,bob" : "") + "\n";
        if (i % 4 != 0) {
            f.groupDesc += name + ":Group " + std::to_string(i) + "\n";
        }
    }
    fixture::LayOutGroups(f);

    Open();
    ASSERT_EQ(QORVGroupDBDump(db), 0);
    fixture::GroupFiles dumped = fixture::ReadGroupFiles();
    EXPECT_EQ(dumped.group, f.group);
    EXPECT_EQ(dumped.groupDesc, f.groupDesc);
}

// "Twin" and "TWIN" share the key TWIN, so the build keeps only the later line and the dump writes
// it once.
TEST_F(GroupDbBuild, DumpWritesEachGroupOnce)
{
    fixture::GroupFiles f = files;
    f.group += "Twin:x:70000:\nTWIN:x:70001:\n";
    fixture::LayOutGroups(f);
    Open();
    ASSERT_EQ(QORVGroupDBDump(db), 0);
    std::string group = fixture::ReadGroupFiles().group;
    EXPECT_EQ(group.find("TWIN:x:70001:\n"), group.rfind("TWIN:x:70001:\n"));
    EXPECT_NE(group.find("TWIN:x:70001:\n"), std::string::npos);
    EXPECT_EQ(group.find("Twin:"), std::string::npos) << "the later line of one name wins, as in the database";
}

// A dump replaces the files but keeps their mode and group owner.
TEST_F(GroupDbBuild, DumpKeepsModeAndOwner)
{
    ASSERT_EQ(chmod("/etc/group", 0640), 0);
    ASSERT_EQ(chown("/etc/group", 0, 42), 0);
    ASSERT_EQ(chmod("/etc/group_desc", 0600), 0);
    Open();
    ASSERT_EQ(Store(nullptr, "qa", 70000), 0);
    ASSERT_EQ(QORVGroupDBDump(db), 0);
    struct stat st;
    ASSERT_EQ(stat("/etc/group", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_gid, 42u);
    ASSERT_EQ(stat("/etc/group_desc", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_NE(fixture::ReadFile("/etc/group").find("qa:x:70000:\n"), std::string::npos);
}

// Deleting the DEV name record leaves a gid record pointing at nothing. The dump then fails with
// ERR_NOT_FOUND and leaves /etc/group as it was.
TEST_F(GroupDbBuild, DumpOfAGidRecordWithoutItsGroupFails)
{
    Open();
    ASSERT_EQ(QLIBCBdbDelete(db->pGRPName, "DEV", 4), 0);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVGroupDBDump(db), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND);
    EXPECT_TRUE(fixture::SyslogHas("QLIBCSzHashGetValue(DEV) failed"));
    EXPECT_EQ(fixture::ReadGroupFiles().group, files.group);
}

// Mounting over /etc hides the earlier layout, so the appliance, accounts and groups are laid out
// again. The filler is written until writing fails, which leaves no space for the dump.
TEST_F(GroupDbBuild, DumpOnAFullDiskLeavesTheFilesAndRebuildsNext)
{
    // "/etc" of its own, small and full.
    fixture::Mount("tmpfs", "/etc", "size=64k");
    fixture::Appliance a;
    a.info = {{"codepage", "enu"}};
    fixture::LayOut(a);
    fixture::LayOutAccounts(fixture::DefaultAccountFiles());
    fixture::LayOutGroups(files);
    {
        int fd = open("/etc/filler", O_WRONLY | O_CREAT, 0600);
        std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }
    Open();
    ASSERT_EQ(Store(nullptr, "qa", 70000), 0);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVGroupDBDump(db), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SPACE);
    EXPECT_EQ(fixture::ReadGroupFiles().group, files.group);
    EXPECT_EQ(fixture::ReadGroupFiles().groupDesc, files.groupDesc);
    EXPECT_FALSE(fixture::Exists("/etc/group_tmp"));
    EXPECT_FALSE(fixture::Exists("/etc/group_desc.tmp"));
    // Before this process closes the database, its files already say
    // "rebuild": the change the dump could not write does not outlive it.
    for (const char *suffix : kGroupDbSuffixes) {
        EXPECT_EQ(ValueOf(fixture::GroupDbRecords(suffix), "#QORV@SYNC@TIME"), Bytes4(0)) << suffix;
    }
    Close();
    Open();
    EXPECT_EQ(QORVGroupDBCheckExists(db, "QA", 2, nullptr, 0), 0);
    Close();
    unlink("/etc/filler");
}

// A non-empty directory at /etc/group_desc makes the second rename fail after /etc/group has
// already been replaced. The zeroed sync times then force a rebuild once the description file is
// restored.
TEST_F(GroupDbBuild, DumpStoppedBetweenRenamesRebuildsNext)
{
    Open();
    ASSERT_EQ(Store(nullptr, "qa", 70000), 0);
    std::string desc = fixture::ReadFile("/etc/group_desc");
    unlink("/etc/group_desc");
    fixture::MakeDirs("/etc/group_desc/in-the-way");
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVGroupDBDump(db), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_RENAME);
    EXPECT_NE(fixture::ReadFile("/etc/group").find("qa:x:70000:"), std::string::npos)
        << "the group file was replaced before the stop";
    for (const char *suffix : kGroupDbSuffixes) {
        EXPECT_EQ(ValueOf(fixture::GroupDbRecords(suffix), "#QORV@SYNC@TIME"), Bytes4(0)) << suffix;
    }
    fixture::RemoveTree("/etc/group_desc");
    fixture::WriteFile("/etc/group_desc", desc);
    Close();
    ino_t stale = NamePart();
    Open();
    EXPECT_NE(NamePart(), stale);
}
