// Setting users: item sets and their per-item results, the renames carried
// into folders, share lists, group members, the FTP chroot list and the
// VPN privilege file, the hooks' variables, the administrator guard, the
// refused ids, a home folder link, the network-backup account, and a dump
// that fails on a full file system.
#include <crypt.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_accounts.h"
#include "fixture_groups.h"
#include "fixture_hardware.h"
#include "fixture_plugin.h"
#include "fixture_share.h"
#include "qlib_err.h"
#include "qlib_mresult.h"
#include "qorv_group.h"
#include "qorv_netbkp.h"
#include "qorv_share.h"
#include "qorv_user.h"

namespace
{

// The home folder root is removed and recreated empty by every LayOut.
constexpr const char kHomes[] = "/var/services/homes";
constexpr const char kPreference[] = "/usr/qorv/etc/preference";
constexpr const char kChroot[] = "/usr/qorv/etc/ftpchroot.conf";
// The VPN privilege file holds one name=value line per user, and a rename rewrites it.
constexpr const char kPrivilege[] = "/usr/qorv/etc/packages/TunnelDen/privilege";
constexpr const char kVpnConf[] = "/usr/qorv/etc/packages/TunnelDen/qorvvpn.conf";
// The radius script is faked, so its calls can be listed.
constexpr const char kRadius[] = "/var/packages/TunnelDen/target/scripts/radiusd.sh";

// ALICE is upper case in the invalid users list, while alice appears in a write list next to a
// group. The rename test shows both are matched regardless of case.
const char kShares[] = "[Public]\n"
                       "\tpath = /share/MD0_DATA/Public\n"
                       "\tinvalid users = ALICE\n"
                       "\twrite list = bob,alice,@sales\n"
                       "\tread list = admin\n"
                       "[Web]\n"
                       "\tpath = /share/MD0_DATA/Web\n"
                       "\twrite list = bob\n";

// One item of a set: the old name (null for a new user) and the record.
struct ItemSpec {
    const char *oldName;
    const char *name;
    // A uid or gid of -1 lets the set pick one: a new user gets the next free uid and gid 100.
    int uid = -1;
    int gid = -1;
    int expireDay = -1;
    // The default password is an md5-crypt form hash.
    const char *passwd = "$1$Qr5Tu8Wx$3mnXAl1gUKNMdqkjSROD11";
    const char *gecos = "";
    const char *dir = "";
    const char *shell = "/bin/sh";
    const char *mail = "";
};

class UserSet : public testing::Test
{
  protected:
    // Every test starts from the default account files and share section text, with no extra
    // defaults.
    void SetUp() override { LayOut(fixture::DefaultAccountFiles(), {}); }

    void LayOut(const fixture::AccountFiles &accounts, const std::map<std::string, std::string> &defaults)
    {
        fixture::LayOutShareUnit(fixture::SmbGlobal() + kShares, defaults);
        fixture::LayOutAccounts(accounts);
        // userHomeEnable "yes" makes new users get a home folder. WithoutHomeFoldersNoFolderIsMade
        // rewrites this file without it.
        fixture::WriteKeyValues("/etc/qorvinfo.conf", {{"codepage", "enu"}, {"userHomeEnable", "yes"}});
        fixture::RemoveTree(kHomes);
        fixture::MakeDirs(kHomes);
        fixture::MakeDirs(kPreference);
        // The FTP chroot list starts with alice and bob.
        fixture::WriteFile(kChroot, "alice\nbob\n");
        // Opening and closing the share database builds it from the file just written, so the test
        // starts with a current database.
        PQORVSHAREDB pShareDB = QORVShareDBOpenDefault();
        ASSERT_NE(pShareDB, nullptr);
        QORVShareDBClose(pShareDB);
    }

    // Runs a set; the item codes in codes.
    int Set(const std::vector<ItemSpec> &items, std::vector<int> *codes = nullptr)
    {
        std::vector<const char *> oldNames;
        std::vector<PQORVUSER> users;
        for (const ItemSpec &it : items) {
            PQORVUSER p = nullptr;
            // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
            // returning void.
            EXPECT_EQ(QORVUserAlloc(&p, it.name, it.passwd, it.uid, it.gid, it.gecos, it.dir, it.shell, it.expireDay, 0,
                                    it.mail),
                      0);
            oldNames.push_back(it.oldName);
            users.push_back(p);
        }
        PQLIBMRESULT pMResult = QLIBCMResultAlloc();
        // The set takes two parallel arrays: old names, null for new users, and records, plus
        // their count. Each item's outcome goes into pMResult.
        int ret = QORVUserSet(oldNames.data(), users.data(), static_cast<int>(items.size()), &pMResult);
        if (codes) {
            // The per-item codes are in coreError, nItems of them.
            codes->assign(pMResult->coreError, pMResult->coreError + pMResult->nItems);
        }
        lastUids.clear();
        for (PQORVUSER p : users) {
            // The set writes the uid it assigned back into each record, so those uids are copied
            // before the records are freed.
            lastUids.push_back(p->uid);
            QORVUserFree(p);
        }
        QLIBCMResultFree(pMResult);
        return ret;
    }

    static int Uid(const char *szName)
    {
        // -2 stands for "not found", kept apart from the -1 that records use for an unset id.
        int uid = -2;
        return QORVUserGetUGID(szName, &uid, nullptr) == 0 ? uid : -2;
    }

    std::vector<int> lastUids;
};

TEST_F(UserSet, RenameIsCarriedIntoEverythingThatNamesTheUser)
{
    fixture::MakeDirs(std::string(kHomes) + "/alice");
    fixture::WriteFile(std::string(kHomes) + "/alice/notes", "mine");
    fixture::MakeDirs(std::string(kPreference) + "/alice");
    fixture::WriteFile(kPrivilege, "alice=1\nbob=0\n");
    fixture::WriteKeyValues(kVpnConf, {{"privilege_enable", "yes"}});
    fixture::FakeTool(kRadius);
    // This records the signals sent to the process named in the pid file.
    fixture::SignalDaemon dazev("/var/run/dazev.pid");

    std::vector<int> codes;
    ASSERT_EQ(Set({{"alice", "carol"}}, &codes), 0);
    EXPECT_EQ(codes, std::vector<int>{0});
    EXPECT_EQ(Uid("carol"), 1026);
    EXPECT_EQ(Uid("alice"), -2);
    std::string passwd = fixture::ReadFile("/etc/passwd");
    // The home path in the passwd line follows the new name, although the item's dir was empty.
    EXPECT_NE(passwd.find("\ncarol:x:1026:100::/var/services/homes/carol:/bin/sh\n"), std::string::npos) << passwd;

    // The home folder is moved with its contents, not recreated.
    EXPECT_EQ(fixture::ReadFile(std::string(kHomes) + "/carol/notes"), "mine");
    EXPECT_FALSE(fixture::Exists(std::string(kHomes) + "/alice"));
    EXPECT_TRUE(fixture::Exists(std::string(kPreference) + "/carol"));
    EXPECT_FALSE(fixture::Exists(std::string(kPreference) + "/alice"));

    fixture::Testparm tp = fixture::RunTestparm("/usr/qorv/etc/smb.conf");
    ASSERT_EQ(tp.exitCode, 0) << tp.err;
    // Every list comes back wrapped in "nobody" at both ends, even Web's list, which never named
    // alice. ALICE is matched despite its case.
    EXPECT_EQ(tp.sections["Public"]["invalid users"], "nobody carol nobody");
    EXPECT_EQ(tp.sections["Public"]["write list"], "nobody bob carol @sales nobody");
    EXPECT_EQ(tp.sections["Web"]["write list"], "nobody bob nobody");

    std::string group = fixture::ReadFile("/etc/group");
    // The rename reaches both group member lists, and membership checks see the new name at once.
    EXPECT_NE(group.find("\nadministrators:x:101:admin,carol\n"), std::string::npos) << group;
    EXPECT_NE(group.find("\nsales:x:65536:carol,bob"), std::string::npos) << group;
    EXPECT_EQ(QORVGroupIsAdminGroupMember("carol"), 1);

    std::string chroot = fixture::ReadFile(kChroot);
    EXPECT_EQ(chroot.find("alice"), std::string::npos) << chroot;
    EXPECT_NE(chroot.find("carol"), std::string::npos) << chroot;
    // The renamed privilege entry keeps its value but moves to the end of the file.
    EXPECT_EQ(fixture::ReadFile(kPrivilege), "bob=0\ncarol=1\n");

    // One rename gives exactly one signal to the daemon and one reload of the radius script.
    EXPECT_EQ(dazev.Signals(), std::vector<int>{47});
    EXPECT_EQ(fixture::ToolCalls(kRadius), (std::vector<std::vector<std::string>>{{"reload"}}));
}

TEST_F(UserSet, ItemSets)
{
    const struct Case {
        const char *what;
        std::vector<ItemSpec> items;
        int ret;
        std::vector<int> codes;
        std::vector<int> uids; // the records' uids after the set
    } cases[] = {
        {"new user: next free uid, gid 100", {{nullptr, "carol"}}, 0, {0}, {1028}},
        {"new user with a free uid of its own", {{nullptr, "carol", 3000}}, 0, {0}, {3000}},
        {"new user onto a name in another case", {{nullptr, "BOB"}}, -1, {0x1C00}, {-1}},
        {"duplicate old name", {{"bob", "bobby"}, {"BOB", "robert"}}, -1, {0, 0x0D00}, {1027, 1027}},
        {"uid 1022 is renewed", {{"sshd", "sshd", -1, -1, -1, "*"}}, 0, {0}, {1028}},
        {"case-only rename", {{"alice", "Alice"}}, 0, {0}, {1026}},
        {"case-only rename of a missing user", {{"nosuch", "NOSUCH"}}, -1, {0x1D00}, {-1}},
        {"rename of a missing user", {{"nosuch", "other"}}, -1, {0x1D00}, {-1}},
        {"rename onto a taken name", {{"bob", "Alice"}}, -1, {0x1C00}, {-1}},
        {"bad new name", {{"bob", "bo/b"}}, -1, {0x1A00}, {-1}},
        {"one good, one bad", {{nullptr, "dave"}, {"nosuch", "x"}}, -1, {0, 0x1D00}, {1028, -1}},
        // Ids that would make this user share another account's files.
        {"new user with admin's uid", {{nullptr, "carol", 1024}}, -1, {0x0D00}, {1024}},
        {"new user with uid 0", {{nullptr, "carol", 0}}, -1, {0x0D00}, {0}},
        {"new user with a uid above the range", {{nullptr, "carol", 6000}}, -1, {0x0D00}, {6000}},
        {"new user in root's group", {{nullptr, "carol", -1, 0}}, -1, {0x0D00}, {-1}},
        {"change to another user's uid", {{"bob", "bob", 1026}}, -1, {0x0D00}, {1026}},
        {"change to root's group", {{"bob", "bob", -1, 0}}, -1, {0x0D00}, {-1}},
        {"change keeping the own uid", {{"bob", "bob", 1027}}, 0, {0}, {1027}},
        {"change to a free uid", {{"bob", "bob", 2000}}, 0, {0}, {2000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from fresh files, so no case sees another's changes.
        LayOut(fixture::DefaultAccountFiles(), {});
        std::vector<int> codes;
        EXPECT_EQ(Set(c.items, &codes), c.ret);
        EXPECT_EQ(codes, c.codes);
        for (size_t i = 0; i < c.items.size(); ++i) {
            // Uids are checked only for items that succeeded.
            if (c.codes[i] == 0) {
                EXPECT_EQ(lastUids[i], c.uids[i]) << i;
                EXPECT_EQ(Uid(c.items[i].name), c.uids[i]) << i;
            }
        }
    }
}

TEST_F(UserSet, NewUserRecordsTheUidItTook)
{
    ASSERT_EQ(Set({{nullptr, "carol"}}), 0);
    std::string conf = fixture::ReadFile("/etc/qorvuser.conf");
    // The user configuration starts with a marker line that holds the last uid taken, and the next
    // new user continues from it.
    EXPECT_TRUE(conf.starts_with("#$_@UID__INDEX@_$1028$\n")) << conf;
    ASSERT_EQ(Set({{nullptr, "dave"}}), 0);
    EXPECT_EQ(Uid("dave"), 1029);
    struct stat st;
    ASSERT_EQ(stat("/var/services/homes/dave", &st), 0);
    EXPECT_EQ(st.st_uid, 1029u);
    EXPECT_EQ(st.st_gid, 100u);
    // The new home folder belongs to the new uid and gid 100, with mode 0755.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// A refused duplicate does not undo the first rename: its share lists are already updated.
TEST_F(UserSet, DuplicateOldNameLeavesTheFirstRename)
{
    std::vector<int> codes;
    EXPECT_EQ(Set({{"bob", "bobby"}, {"bob", "robert"}}, &codes), -1);
    EXPECT_EQ(codes, (std::vector<int>{0, 0x0D00}));
    EXPECT_EQ(Uid("bobby"), 1027);
    EXPECT_EQ(Uid("robert"), -2);
    fixture::Testparm tp = fixture::RunTestparm("/usr/qorv/etc/smb.conf");
    EXPECT_EQ(tp.sections["Web"]["write list"], "nobody bobby nobody");
}

TEST_F(UserSet, HooksSeeEveryItem)
{
    fixture::PluginHook("user_set", "watch");
    std::vector<int> codes;
    // Three items: a new user with an expire day, a rename with expire day 1, and a rename of a
    // missing user.
    EXPECT_EQ(Set({{nullptr, "carol", -1, -1, 30000}, {"bob", "bobby", -1, -1, 1}, {"nosuch", "x"}}, &codes), -1);
    std::vector<fixture::HookRun> runs = fixture::HookRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].args, std::vector<std::string>{"--pre"});
    EXPECT_EQ(runs[1].args, std::vector<std::string>{"--post"});
    // In the pre run, every uid not yet known reads as 4294967295, which is -1 as unsigned. Every
    // item's result reads 0x2A00, and ORIGIN_USER_NAME appears only for renames.
    std::map<std::string, std::string> pre = {
        {"NITEMS", "3"},
        {"USER_NAME_1", "carol"},
        {"UID_1", "4294967295"},
        {"USER_OP_RESULT_1", "0x2A00"},
        {"USER_EXPIRE_1", "30000"},
        {"USER_NAME_2", "bobby"},
        {"UID_2", "4294967295"},
        {"ORIGIN_USER_NAME_2", "bob"},
        {"USER_OP_RESULT_2", "0x2A00"},
        {"USER_EXPIRE_2", "1"},
        {"USER_NAME_3", "x"},
        {"UID_3", "4294967295"},
        {"ORIGIN_USER_NAME_3", "nosuch"},
        {"USER_OP_RESULT_3", "0x2A00"},
        {"USER_EXPIRE_3", "-1"},
        {"RESULT", "0"},
    };
    std::map<std::string, std::string> post = pre;
    post["UID_1"] = "1028";
    post["USER_OP_RESULT_1"] = "0x0000";
    // Only the post run has EXPIRE_STATE. Expire day 30000 reports "unchanged" and expire day 1
    // reports "disabled". The failed item keeps its uid and gets its refusal code.
    post["EXPIRE_STATE_1"] = "unchanged";
    post["UID_2"] = "1027";
    post["USER_OP_RESULT_2"] = "0x0000";
    post["EXPIRE_STATE_2"] = "disabled";
    post["USER_OP_RESULT_3"] = "0x1D00";
    post["RESULT"] = "-1";
    for (auto [run, expected] : {std::pair{runs[0], pre}, std::pair{runs[1], post}}) {
        // PATH is dropped so that only the variables the set provides are compared.
        run.env.erase("PATH");
        EXPECT_EQ(run.env, expected) << run.args[0];
    }
}

fixture::AccountFiles TwoValidAdmins()
{
    fixture::AccountFiles files = fixture::DefaultAccountFiles();
    std::string &shadow = files.shadow;
    // This clears the expire day from the first shadow line ending in ":7::20000:". The default
    // files then hold two unexpired administrators instead of one.
    shadow.replace(shadow.find(":7::20000:"), 10, ":7:::");
    return files;
}

TEST_F(UserSet, TheLastValidAdministratorIsKept)
{
    const struct Case {
        const char *what;
        bool twoValid;
        std::vector<ItemSpec> items;
        int ret;
    } cases[] = {
        {"the only valid one expires", false, {{"admin", "admin", -1, -1, 1}}, -1},
        {"one of two expires", true, {{"alice", "alice", -1, -1, 1}}, 0},
        {"both expire in one set", true, {{"admin", "admin", -1, -1, 1}, {"alice", "alice", -1, -1, 1}}, -1},
        {"an expired one stays expired", false, {{"alice", "alice", -1, -1, 1}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOut(c.twoValid ? TwoValidAdmins() : fixture::DefaultAccountFiles(), {});
        fixture::SignalDaemon dazev("/var/run/dazev.pid");
        fixture::AccountFiles before = fixture::ReadAccountFiles();
        std::vector<int> codes;
        QLIBCErrSetCode(0);
        // A set that would leave no unexpired administrator is refused as a whole. The error is
        // 0xDC00, every item stays at 0x2A00, and the shadow file is unchanged.
        EXPECT_EQ(Set(c.items, &codes), c.ret);
        if (c.ret == -1) {
            EXPECT_EQ(QLIBCErrGet(), 0xDC00);
            EXPECT_EQ(codes, std::vector<int>(c.items.size(), 0x2A00));
            EXPECT_EQ(fixture::ReadAccountFiles().shadow, before.shadow);
        }
        // The daemon is signalled whether or not the set went through.
        EXPECT_EQ(dazev.Signals(), std::vector<int>{47}) << "told of a refused set too";
    }
}

TEST_F(UserSet, HomeFolderIsGivenWithoutFollowingALink)
{
    fixture::MakeDirs("/tmp/victim");
    // The home path is a symbolic link to another directory owned by root.
    ASSERT_EQ(symlink("/tmp/victim", "/var/services/homes/carol"), 0);
    ASSERT_EQ(Set({{nullptr, "carol"}}), 0);
    struct stat st;
    ASSERT_EQ(stat("/tmp/victim", &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 0u);
    // The set still succeeds, but the linked directory keeps root ownership and the failed chown
    // is logged.
    EXPECT_TRUE(fixture::SyslogHas("chown user home folder failed."));
}

TEST_F(UserSet, WithoutHomeFoldersNoFolderIsMade)
{
    // Without userHomeEnable, the set makes no home folder.
    fixture::WriteKeyValues("/etc/qorvinfo.conf", {{"codepage", "enu"}});
    ASSERT_EQ(Set({{nullptr, "carol"}}), 0);
    EXPECT_FALSE(fixture::Exists("/var/services/homes/carol"));
}

TEST_F(UserSet, ZeroItemsAndBadArguments)
{
    fixture::SignalDaemon dazev("/var/run/dazev.pid");
    PQLIBMRESULT pMResult = QLIBCMResultAlloc();
    const char *oldNames[1] = {nullptr};
    PQORVUSER users[1] = {nullptr};
    // Zero items succeed at once and do nothing.
    EXPECT_EQ(QORVUserSet(oldNames, users, 0, &pMResult), 0);
    // A null record is refused with 0x0D00, as are a null old-name array and a null single record.
    EXPECT_EQ(QORVUserSet(oldNames, users, 1, &pMResult), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    EXPECT_EQ(QORVUserSet(nullptr, users, 1, &pMResult), -1);
    EXPECT_EQ(QORVUserSetOne(nullptr, nullptr, &pMResult), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    QLIBCMResultFree(pMResult);
    // Three of the four calls signal the daemon.
    EXPECT_EQ(dazev.Signals(), (std::vector<int>{47, 47, 47}));
}

TEST_F(UserSet, NetworkBackupAccountFollowsTheReservedNames)
{
    // The "netbkp" default turns on the network-backup account handling.
    LayOut(fixture::DefaultAccountFiles(), {{"netbkp", "yes"}});
    fixture::WriteFile("/etc/rsyncd.conf", "[NetBak]\nauth users = root\nsecrets file = /etc/rsyncd.secrets\n");
    fixture::WriteFile("/etc/rsyncd.secrets", "root:kept\n", 0640);
    // A change of admin that keeps its stored hash keeps the secret.
    ASSERT_EQ(Set({{"admin", "admin", -1, -1, -1, "$1$mP6c6Sv3$fHRwm1HvrKpabGlnWHvIG."}}), 0);
    EXPECT_EQ(fixture::ReadFile("/etc/rsyncd.secrets"), "root:kept\n");
    // A new password gives a new secret: its hash and the scrambled text.
    ASSERT_EQ(Set({{"admin", "admin", -1, -1, -1, "n3w pass"}}), 0);
    char szHash[32] = {};
    ASSERT_EQ(QORVNetBkpCryptPass("n3w pass", szHash, sizeof(szHash)), 0);
    std::string secrets = fixture::ReadFile("/etc/rsyncd.secrets");
    // The new secret is "root:", then the hash from QORVNetBkpCryptPass, then '|', then more text.
    EXPECT_TRUE(secrets.starts_with(std::string("root:") + szHash + "|")) << secrets;
    EXPECT_GT(secrets.size(), strlen("root:|\n") + strlen(szHash));
    // A user renamed to a reserved name gains an account and joins smmsp;
    // renamed away, it loses both. Other names never have one.
    ASSERT_EQ(Set({{"bob", "rsync", -1, -1, -1, "pw"}}), 0);
    EXPECT_EQ(fixture::ReadFile("/etc/rsyncd.conf"),
              "[NetBak]\nauth users = root,rsync\nsecrets file = /etc/rsyncd.secrets\n");
    EXPECT_NE(fixture::ReadFile("/etc/rsyncd.secrets").find("\nrsync:"), std::string::npos);
    EXPECT_NE(fixture::ReadFile("/etc/group").find("\nsmmsp:x:25:rsync\n"), std::string::npos);
    // Renaming back removes all three. A new user with an ordinary name changes nothing in the
    // rsync configuration.
    ASSERT_EQ(Set({{"rsync", "bob", -1, -1, -1, "pw"}}), 0);
    EXPECT_EQ(fixture::ReadFile("/etc/rsyncd.conf"),
              "[NetBak]\nauth users = root\nsecrets file = /etc/rsyncd.secrets\n");
    EXPECT_EQ(fixture::ReadFile("/etc/rsyncd.secrets").find("rsync:"), std::string::npos);
    EXPECT_NE(fixture::ReadFile("/etc/group").find("\nsmmsp:x:25:\n"), std::string::npos);
    ASSERT_EQ(Set({{nullptr, "carol", -1, -1, -1, "pw"}}), 0);
    EXPECT_EQ(fixture::ReadFile("/etc/rsyncd.conf"),
              "[NetBak]\nauth users = root\nsecrets file = /etc/rsyncd.secrets\n");
}

TEST_F(UserSet, FieldsThatWouldForgeALineAreRefused)
{
    // The shell carries a line feed and then a whole uid-0 passwd line.
    const char kForgedRoot[] = "/bin/sh\nroot3:x:0:0::/:/bin/sh";
    // The mail carries a line feed and then a second misc entry.
    const char kForgedMisc[] = "m\nbob:63:evil@x";
    const struct Case {
        const char *what;
        ItemSpec item;
    } cases[] = {
        {"new user, shell adding a uid-0 account", {.oldName = nullptr, .name = "carol", .shell = kForgedRoot}},
        {"change, shell adding a uid-0 account", {.oldName = "bob", .name = "bob", .shell = kForgedRoot}},
        {"change, shell with a colon", {.oldName = "bob", .name = "bob", .shell = "/bin/sh:0"}},
        {"change, shell with a tab", {.oldName = "bob", .name = "bob", .shell = "/bin/sh\t"}},
        {"new user, home with a colon", {.oldName = nullptr, .name = "carol", .dir = "/home/carol:0"}},
        {"new user, home with a carriage return", {.oldName = nullptr, .name = "carol", .dir = "/home/carol\r"}},
        {"change, mail adding a misc line", {.oldName = "bob", .name = "bob", .mail = kForgedMisc}},
        {"new user, mail adding a misc line", {.oldName = nullptr, .name = "carol", .mail = kForgedMisc}},
        {"change, mail with a colon", {.oldName = "bob", .name = "bob", .mail = "bob:1@example.com"}},
        {"change, mail with a control character", {.oldName = "bob", .name = "bob", .mail = "bob\x01@example.com"}},
        {"change, description with a line feed", {.oldName = "bob", .name = "bob", .gecos = "Bob\nB"}},
        {"rename, description with a carriage return", {.oldName = "bob", .name = "robert", .gecos = "Bob\rB"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOut(fixture::DefaultAccountFiles(), {});
        fixture::AccountFiles before = fixture::ReadAccountFiles();
        std::vector<int> codes;
        EXPECT_EQ(Set({c.item}, &codes), -1);
        // A line break, colon, tab or other control character in the shell, home or mail is
        // refused. So is a line break in the description. In each case the item gets 0x0D00.
        EXPECT_EQ(codes, std::vector<int>{0x0D00});
        fixture::AccountFiles after = fixture::ReadAccountFiles();
        EXPECT_EQ(after.passwd, before.passwd);
        EXPECT_EQ(after.shadow, before.shadow);
        EXPECT_EQ(after.userConf, before.userConf);
        EXPECT_EQ(after.smbpasswd, before.smbpasswd);
        // getent exits with 2 when the key is not found, so no extra account reached the passwd
        // database.
        EXPECT_EQ(fixture::Run({"getent", "passwd", "root3"}).exitCode, 2) << "no forged account";
        EXPECT_EQ(Uid("carol"), -2);
        EXPECT_EQ(Uid("robert"), -2);
    }
}

TEST_F(UserSet, DescriptionKeepsItsColonEncoding)
{
    ASSERT_EQ(Set({{.oldName = nullptr, .name = "carol", .gecos = "Lab: 2;3"}}), 0);
    fixture::RunResult r = fixture::Run({"getent", "passwd", "carol"});
    ASSERT_EQ(r.exitCode, 0);
    // In the passwd line, ':' is stored as ";," and ';' as ";;".
    EXPECT_EQ(r.out, "carol:x:1028:100:Lab;, 2;;3:/var/services/homes/carol:/bin/sh\n");
    PQORVUSER p = nullptr;
    ASSERT_EQ(QORVUserGet("carol", &p), 0);
    // Reading the record back decodes the description to the text that was set.
    EXPECT_STREQ(p->szGecos, "Lab: 2;3");
    QORVUserFree(p);
}

TEST_F(UserSet, RenameCarriesShareRightsWhateverStateTheShareDatabaseIsIn)
{
    const std::string shares = "[Team]\n"
                               "\tpath = /share/MD0_DATA/Team\n"
                               "\twrite list = nobody,@sales,alice,nobody\n";
    const struct Case {
        const char *what;
        // Building the database from the file means opening and closing it once.
        bool built;     // the share database was built from the file
        bool confNewer; // and the file changed since
    } cases[] = {
        {"no share database", false, false},
        {"share configuration newer than the database", true, true},
        {"share database current", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fixture::LayOutShareUnit(fixture::SmbGlobal() + shares);
        fixture::WriteKeyValues("/etc/qorvinfo.conf", {{"codepage", "enu"}});
        if (c.built) {
            PQORVSHAREDB pShareDB = QORVShareDBOpenDefault();
            ASSERT_NE(pShareDB, nullptr);
            QORVShareDBClose(pShareDB);
        }
        if (c.confNewer) {
            // Rewriting the configuration after the build makes the file newer than the database.
            fixture::WriteSmbConf(fixture::SmbGlobal() + shares);
        }
        std::vector<int> codes;
        ASSERT_EQ(Set({{"alice", "alicia"}}, &codes), 0);
        EXPECT_EQ(codes, std::vector<int>{0});
        std::string conf = fixture::ReadFile("/usr/qorv/etc/smb.conf");
        // The raw file keeps its own separator style and its "nobody" bookends.
        EXPECT_NE(conf.find("\twrite list=nobody,@sales,alicia,nobody\n"), std::string::npos) << conf;
        PQORVSHARE pShare = nullptr;
        ASSERT_EQ(QORVShareGet("Team", &pShare), 0);
        // The share record's list leaves out "nobody".
        EXPECT_STREQ(pShare->szWriteList, "@sales,alicia");
        QORVShareFree(pShare);
        fixture::Testparm tp = fixture::RunTestparm("/usr/qorv/etc/smb.conf");
        ASSERT_EQ(tp.exitCode, 0) << tp.err;
        EXPECT_EQ(tp.sections["Team"]["write list"], "nobody @sales alicia nobody");
    }
}

TEST_F(UserSet, NewPasswordOfAnAccountWithoutAHashGetsAFreshSalt)
{
    const struct Case {
        const char *what;
        const char *name;
        const char *stored; // the shadow hash the account has
    } cases[] = {
        {"guest", "guest", "*"},
        {"never given a password", "bob", "!"},
        {"an empty hash", "bob", ""},
        {"a DES hash", "bob", "tkXyzXyzXyzXy"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fixture::AccountFiles files = fixture::DefaultAccountFiles();
        std::string prefix = std::string("\n") + c.name + ":";
        // This replaces the hash field, between the name's colon and the next colon, with the
        // case's stored value.
        size_t at = files.shadow.find(prefix) + prefix.size();
        files.shadow.replace(at, files.shadow.find(':', at) - at, c.stored);
        LayOut(files, {});
        std::vector<int> codes;
        // The password is given as plain text, so the set has to hash it.
        ASSERT_EQ(Set({{.oldName = c.name, .name = c.name, .passwd = "N3w pass"}}, &codes), 0);
        EXPECT_EQ(codes, std::vector<int>{0});
        std::string shadow = fixture::ReadFile("/etc/shadow");
        at = shadow.find(prefix);
        ASSERT_NE(at, std::string::npos) << shadow;
        at += prefix.size();
        std::string hash = shadow.substr(at, shadow.find(':', at) - at);
        EXPECT_TRUE(hash.starts_with("$1$")) << hash;
        // Whatever was stored before, the result is an md5-crypt hash with a new eight-character
        // salt.
        EXPECT_EQ(hash.find('$', 3), 11u) << "an eight-character salt: " << hash;
        const char *szCheck = crypt("N3w pass", hash.c_str());
        ASSERT_NE(szCheck, nullptr);
        EXPECT_EQ(std::string(szCheck), hash) << "the hash verifies against the password";
    }
}

TEST_F(UserSet, DumpOnAFullDiskChangesNothing)
{
    // A 64 KiB tmpfs is mounted under the private directory.
    fixture::Mount("tmpfs", "/usr/qorv/etc/private", "size=64k");
    // LayOut runs after the mount, so the files it writes there live on the small file system.
    LayOut(fixture::DefaultAccountFiles(), {});
    {
        // Fill what is left of the file system.
        int fd = open("/usr/qorv/etc/private/filler", O_WRONLY | O_CREAT, 0600);
        std::string block(4096, 'f');
        // Writing stops once write fails or returns 0, that is, when no space is left.
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }
    fixture::PluginHook("user_set", "watch");
    fixture::AccountFiles before = fixture::ReadAccountFiles();
    std::vector<int> codes;
    QLIBCErrSetCode(0);
    EXPECT_EQ(Set({{nullptr, "carol"}, {"bob", "bobby"}}, &codes), -1);
    // Running out of space fails the whole set: both items stay at 0x2A00 and the error is
    // ERR_NO_SPACE.
    EXPECT_EQ(codes, (std::vector<int>{0x2A00, 0x2A00}));
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SPACE);
    fixture::AccountFiles after = fixture::ReadAccountFiles();
    EXPECT_EQ(after.passwd, before.passwd);
    EXPECT_EQ(after.shadow, before.shadow);
    EXPECT_EQ(after.smbpasswd, before.smbpasswd);
    // No follow-up ran, and the next reader sees the files as they are.
    EXPECT_FALSE(fixture::Exists("/var/services/homes/carol"));
    // The share configuration is byte for byte what LayOut wrote.
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/smb.conf"), fixture::SmbGlobal() + kShares);
    EXPECT_EQ(Uid("carol"), -2);
    EXPECT_EQ(Uid("bobby"), -2);
    EXPECT_EQ(Uid("bob"), 1027);
    std::vector<fixture::HookRun> runs = fixture::HookRuns();
    ASSERT_FALSE(runs.empty());
    // The post hook still runs and reports the failure.
    EXPECT_EQ(runs.back().args, std::vector<std::string>{"--post"});
    EXPECT_EQ(runs.back().env["RESULT"], "-1");
    EXPECT_EQ(runs.back().env["USER_OP_RESULT_1"], "0x2A00");
    // Unmounting puts the private directory back for later tests.
    fixture::Run({"umount", "/usr/qorv/etc/private"});
}

} // namespace
