// Migrations of the local account files: the mail submission group, the
// administrators group, the users' homes, the misc and privilege files,
// the mail server's system accounts, the modes of the password files, the
// system users of the Samba password file and the file manager's
// privilege id. Each case runs the real updater from a row's build over
// the migrated system with a few old account files and compares every
// configuration folder with the hand-written tree it should leave; where
// the accounts change, Debian's pwck and grpck read what was written.
#include <dirent.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "fixture.h"
#include "fixture_hardware.h"
#include "fixture_log.h"
#include "fixture_plugin.h"
#include "fixture_tree.h"
#include "qorv_group.h"
#include "qorv_user.h"

namespace
{

// The account databases under "/tmp" are caches keyed by the files' times
// in seconds: a case laid out in the same second as the last one could
// find the last case's cache current. Every case starts without them.
void RemoveAccountDatabases()
{
    // Removes every /tmp entry whose name starts with ".db."; rfind from position 0 only matches
    // at the start, so it is a prefix test.
    if (DIR *pDir = opendir("/tmp")) {
        while (dirent *pEntry = readdir(pDir)) {
            std::string name = pEntry->d_name;
            if (name.rfind(".db.", 0) == 0) {
                unlink(("/tmp/" + name).c_str());
            }
        }
        closedir(pDir);
    }
}

// Each case's own setUp is copied into the new lambda, since c.setUp is overwritten; the databases
// go first, then the case's setUp, if it has one.
void Check(std::vector<fixture::MigrationCase> cases)
{
    for (fixture::MigrationCase &c : cases) {
        std::function<void()> setUp = c.setUp;
        c.setUp = [setUp] {
            RemoveAccountDatabases();
            if (setUp) {
                setUp();
            }
        };
        fixture::CheckMigrationCase(c);
    }
}

// The migrated system's account files: the mail server's system accounts
// stand at the top of each, where their migration puts them.
const std::string kMailPasswd = "dovecot:x:143:143:Dovecot User:/nonexist:/sbin/nologin\n"
                                "postfix:x:125:125:Postfix User:/nonexist:/sbin/nologin\n";
// The users' lines hold admin, guest, alice and bob at uids 1024 to 1027, with homes below
// /var/services/homes for all but guest, the form the home migration produces.
const std::string kUsersPasswd = "root:x:0:0:root:/root:/bin/ash\n"
                                 "nobody:x:1023:1023:nobody:/home:/sbin/nologin\n"
                                 "admin:x:1024:100:System default user:/var/services/homes/admin:/bin/sh\n"
                                 "guest:x:1025:100:Guest:/nonexist:/sbin/nologin\n"
                                 "alice:x:1026:100:Alice:/var/services/homes/alice:/bin/sh\n"
                                 "bob:x:1027:100::/var/services/homes/bob:/bin/sh\n";
// The migrated passwd file: the mail accounts, then the users.
const std::string kPasswd = kMailPasswd + kUsersPasswd;
// The shadow lines follow the passwd lines one for one: mail accounts first, then the users in the
// same order.
const std::string kMailShadow = "dovecot:*:10933:0:99999:7:::\n"
                                "postfix:*:10933:0:99999:7:::\n";
const std::string kUsersShadow = "root:*:10933:0:99999:7:::\n"
                                 "nobody:*:10933:0:99999:7:::\n"
                                 "admin:$1$mP6c6Sv3$fHRwm1HvrKpabGlnWHvIG.:19000:0:99999:7:::\n"
                                 "guest:*:19000:0:99999:7:::\n"
                                 "alice:$1$Ab3De6Gh$ZcdCp7PhwvOzbgDZuoKXe/:19000:0:99999:7:::\n"
                                 "bob:$1$Qr5Tu8Wx$3mnXAl1gUKNMdqkjSROD11:19000:0:99999:7:::\n";
const std::string kShadow = kMailShadow + kUsersShadow;
// The migrated group file's top lines: dovecot, maildrop and postfix; only dovecot and postfix
// have a passwd line.
const std::string kMailGroup = "dovecot:x:143:dovecot\n"
                               "maildrop:x:126:\n"
                               "postfix:x:125:postfix\n";

// The group file's lines below the mail server's, with the "smmsp" line
// replaced.
std::string UsersGroupWithSmmsp(const std::string &smmspLine)
{
    // The smmsp line goes right after root's; an empty smmspLine leaves a group file with no smmsp
    // group at all.
    return "root:x:0:\n" + smmspLine +
           "users:x:100:\n"
           "nobody:x:1023:\n"
           "administrators:x:101:admin\n"
           "sales:x:65536:alice,bob\n";
}

// The migrated system's group file with its "smmsp" line replaced.
std::string GroupWithSmmsp(const std::string &smmspLine)
{
    return kMailGroup + UsersGroupWithSmmsp(smmspLine);
}

// The migrated system's Samba password file.
const std::string kSmbUsers =
    "admin:1024:XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX:31D6CFE0D16AE931B73C59D7E0C089C0:[U          ]:LCT-5F000000:\n"
    "guest:1025:NO PASSWORDXXXXXXXXXXXXXXXXXXXXX:NO PASSWORDXXXXXXXXXXXXXXXXXXXXX:[U          ]:LCT-5F000000:\n"
    "alice:1026:E52CAC67419A9A224A3B108F3FA6CB6D:8846F7EAEE8FB117AD06BDD830B7586C:[U          ]:LCT-5F000000:\n"
    "bob:1027:AAD3B435B51404EEAAD3B435B51404EE:31D6CFE0D16AE931B73C59D7E0C089C0:[U          ]:LCT-5F000000:\n";
// The Samba password file's path, used in the file headers and the tree lookups below.
const std::string kSmbpasswd = "/usr/qorv/etc/private/smbpasswd";

// Debian's pwck and grpck, read-only, on the files as they stand: they
// must find nothing to complain about. The homes and shells the files
// name are made first (outside the configuration folders), so only what
// the files say is judged.
void ExpectAccountFilesClean()
{
    // cut takes each passwd line's home and shell; every home is made, and a missing shell gets
    // its folder and a link to /bin/sh, so pwck finds both present and judges only the entries.
    fixture::RunResult homes =
        fixture::Run({"sh", "-c",
                      "cut -d: -f6,7 /etc/passwd | while IFS=: read home shell; do mkdir -p \"$home\"; "
                      "[ -e \"$shell\" ] || { mkdir -p \"$(dirname \"$shell\")\"; ln -s /bin/sh \"$shell\"; }; done"});
    ASSERT_EQ(homes.exitCode, 0) << homes.err;
    // -r makes pwck read only, so the check changes neither file; exit 0 means it found nothing
    // wrong.
    fixture::RunResult pwck = fixture::Run({"pwck", "-r", "/etc/passwd", "/etc/shadow"});
    EXPECT_EQ(pwck.exitCode, 0) << "pwck -r: " << pwck.out << pwck.err;
    // The group database's own index line is no group to grpck.
    std::string group = fixture::ReadFile("/etc/group");
    // The index line, which starts with "#$_@GID__INDEX@_$", is dropped up to and including its
    // newline; the rest goes into a copy, so /etc/group stays as the migration wrote it.
    if (group.starts_with("#$_@GID__INDEX@_$")) {
        group.erase(0, group.find('\n') + 1);
    }
    fixture::WriteFile("/tmp/group.check", group, 0644);
    fixture::RunResult grpck = fixture::Run({"grpck", "-r", "/tmp/group.check"});
    EXPECT_EQ(grpck.exitCode, 0) << "grpck -r: " << grpck.out << grpck.err;
}

} // namespace

TEST(AccountFileMigrations, AdminJoinsTheMailSubmissionGroup)
{
    // Every case runs build 555 and expects its log line; an empty newLine leaves .expected unset
    // for the cases where the group file must stay as it was.
    auto caseOf = [](std::string name, std::string oldLine, std::string newLine) {
        fixture::MigrationCase c{.name = std::move(name),
                                 .build = 555,
                                 .old = "@@ file /etc/group\n" + GroupWithSmmsp(oldLine),
                                 .logged = {"UpdateSmmspGroup, err=0"}};
        if (!newLine.empty()) {
            c.expected = "@@ file /etc/group\n" + GroupWithSmmsp(newLine);
        }
        return c;
    };
    // admin goes right before nobody wherever nobody stands, or last when nobody is no member:
    // "bob,nobody" becomes "bob,admin,nobody", "sysadmin" becomes "sysadmin,admin". A member
    // spelled ADMIN already counts as admin.
    Check({
        caseOf("another member, then nobody: admin goes between", "smmsp:x:25:bob,nobody\n",
               "smmsp:x:25:bob,admin,nobody\n"),
        caseOf("nobody first: every member stays", "smmsp:x:25:nobody,bob\n", "smmsp:x:25:admin,nobody,bob\n"),
        caseOf("no members: admin alone, no empty member", "smmsp:x:25:\n", "smmsp:x:25:admin\n"),
        caseOf("no member field at all", "smmsp:x:25\n", "smmsp:x:25:admin\n"),
        caseOf("nobody alone", "smmsp:x:25:nobody\n", "smmsp:x:25:admin,nobody\n"),
        caseOf("sysadmin is not admin", "smmsp:x:25:sysadmin\n", "smmsp:x:25:sysadmin,admin\n"),
        caseOf("admin a member already: nothing to do", "smmsp:x:25:bob,admin\n", ""),
        caseOf("ADMIN in another case is admin", "smmsp:x:25:ADMIN,nobody\n", ""),
        {.name = "no smmsp group: nothing to do",
         .build = 555,
         .old = "@@ file /etc/group\n" + GroupWithSmmsp(""),
         .logged = {"QLIBCFileGetLine() failed! file=[/etc/group] key=[smmsp:]", "UpdateSmmspGroup, err=0"}},
    });
}

TEST(AccountFileMigrations, AdministratorsGroupIsTheSystems)
{
    // The migrated group file without "administrators", and with a line
    // for it put back.
    const std::string groupsBefore = "dovecot:x:143:dovecot\n"
                                     "maildrop:x:126:\n"
                                     "postfix:x:125:postfix\n"
                                     "root:x:0:\n"
                                     "smmsp:x:25:admin,nobody\n"
                                     "users:x:100:\n"
                                     "nobody:x:1023:\n";
    // sales stays below the group lines in every case, so its place shows where a new or renamed
    // group line lands.
    const std::string sales = "sales:x:65536:alice,bob\n";
    // Public's write list names the group as "@administrators", which the rename must follow into
    // the share configuration.
    const std::string shares = "[global]\n"
                               "\tsecurity=user\n"
                               "\tadmin users=\n"
                               "[Public]\n"
                               "\tpath = /volume1/Public\n"
                               "\twrite list = bob,@administrators\n";
    // Two hook runs are expected; the second carries the rename from administrators to
    // administrators2 with result "0". The event log must hold one record with the event id and
    // level given and both names as its texts.
    auto hookRan = [] {
        std::vector<fixture::HookRun> runs = fixture::HookRuns();
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[1].env["ORIGIN_GROUP_NAME"], "administrators");
        EXPECT_EQ(runs[1].env["GROUP_NAME"], "administrators2");
        EXPECT_EQ(runs[1].env["RESULT"], "0");
        // The rename stands in the event log (management events share the
        // system's file).
        fixture::Ring ring = fixture::ReadRing("/var/log/qorvsys.log");
        ASSERT_EQ(ring.records.size(), 1u);
        EXPECT_EQ(ring.records[0].eventId, 0x11800602u);
        EXPECT_EQ(ring.records[0].level, 1u);
        EXPECT_EQ(ring.records[0].texts[0], "administrators");
        EXPECT_EQ(ring.records[0].texts[1], "administrators2");
    };
    // The event log writes its default settings the first time it logs.
    auto logSettings = [](const fixture::Tree &after, fixture::Tree &expected) {
        ASSERT_TRUE(after.count("/etc/qorvlog.conf"));
        EXPECT_NE(after.at("/etc/qorvlog.conf").data.find("manlogfile\t=\t\"/var/log/qorvman1.log\""),
                  std::string::npos);
        expected["/etc/qorvlog.conf"] = after.at("/etc/qorvlog.conf");
    };
    // No group yet gives gid 101 with admin plus a description line; a group of that name at gid
    // 100 stays untouched; a group at gid 65537 becomes administrators2, since administrators1 is
    // taken, keeping its description, before the system's group is added.
    Check({
        {.name = "none yet: gid 101 with admin, and its description",
         .build = 1518,
         .old = "@@ file /etc/group\n" + groupsBefore + sales + "@@ absent /etc/group_desc\n",
         .expected = "@@ file /etc/group\n" + groupsBefore + sales +
                     "administrators:x:101:admin\n"
                     "@@ file /etc/group_desc\nadministrators:System default admin group\n",
         .logged = {"UpdateAddAdminGroup, err: 0"}},
        {.name = "a system group of that name with another gid stays",
         .build = 1518,
         .old = "@@ file /etc/group\n" + groupsBefore + "administrators:x:100:admin\n" + sales,
         .logged = {"There is a group named administrators whose gid = 100.", "UpdateAddAdminGroup, err: 0"}},
        {.name = "a group a user made is renamed to the first free name, in the shares too",
         .build = 1518,
         .old = "@@ file /etc/group\n" + groupsBefore + sales +
                "administrators:x:65537:bob\n"
                "administrators1:x:65538:\n"
                "@@ file /etc/group_desc\nadministrators:Made by a user\n"
                "@@ file /usr/qorv/etc/smb.conf\n" +
                shares,
         // The renamed group is written back from the group database (which
         // keeps no "nobody" among members), then the system's line added.
         .expected = "@@ file /etc/group\n"
                     "#$_@GID__INDEX@_$65538$\n"
                     "root:x:0:\n"
                     "smmsp:x:25:admin\n"
                     "users:x:100:\n"
                     "postfix:x:125:postfix\n"
                     "maildrop:x:126:\n"
                     "dovecot:x:143:dovecot\n"
                     "nobody:x:1023:\n"
                     "sales:x:65536:alice,bob\n"
                     "administrators2:x:65537:bob\n"
                     "administrators1:x:65538:\n"
                     "administrators:x:101:admin\n"
                     "@@ file /etc/group_desc\n"
                     "administrators2:Made by a user\n"
                     "administrators:System default admin group\n"
                     "@@ file /usr/qorv/etc/smb.conf\n"
                     "[global]\n"
                     "\tsecurity=user\n"
                     "\tadmin users=\n"
                     "[Public]\n"
                     "\tinvalid users=nobody,nobody\n"
                     "\tvalid users=nobody,@administrators2,bob,nobody\n"
                     "\tcomment=\"\"\n"
                     "\tpath=/volume1/Public\n"
                     "\tguest ok=yes\n"
                     "\tbrowseable=yes\n"
                     "\tfileindex=no\n"
                     "\tmediaindex=no\n"
                     "\tedit qorvacl=no\n"
                     "\tenable recycle bin=no\n"
                     "\trecycle bin admin only=no\n"
                     "\thide unreadable=no\n"
                     "\tftp disable list=no\n"
                     "\tftp disable modify=no\n"
                     "\tftp disable download=no\n"
                     "\tread list=nobody,nobody\n"
                     "\twrite list=nobody,bob,@administrators2,nobody\n"
                     "\twriteable=no\n",
         .logged = {"UpdateAddAdminGroup, err: 0"},
         .setUp = [] { fixture::PluginHook("group_set", "recorder"); },
         .afterRun = hookRan,
         .chosen = logSettings},
    });
}

TEST(AccountFileMigrations, HomesMoveBelowTheServiceFolder)
{
    // The users' lines stay where they are; domain and directory accounts
    // that an old name service wrote into the file go.
    const std::string before = "dovecot:x:143:143:Dovecot User:/nonexist:/sbin/nologin\n"
                               "postfix:x:125:125:Postfix User:/nonexist:/sbin/nologin\n"
                               "root:x:0:0:root:/root:/bin/ash\n"
                               "CORP\\carol:x:1030:100::/home/CORP/carol:/bin/sh\n"
                               "nobody:x:1023:1023:nobody:/home:/sbin/nologin\n"
                               "admin:x:1024:100:System default user:/home/admin:/bin/sh\n"
                               "guest:x:1025:100:Guest:/nonexist:/sbin/nologin\n"
                               "dave@example.com:x:1031:100::/home/dave:/bin/sh\n"
                               "alice:x:1026:100:Alice:/home/alice:/bin/sh\n"
                               "bob:x:1027:100::/volume1/bob:/bin/sh\n";
    // Mode 0640 and owner 0:42 stand in both trees, so the rewrite keeps them; the second case
    // shows a line that is no entry survives at the end.
    Check({
        {.name = "uid 1024 and above 1025 move; 1025 and system users stay",
         .build = 770,
         .old = "@@ file /etc/passwd 0640 0:42\n" + before,
         .expected = "@@ file /etc/passwd 0640 0:42\n" + kPasswd,
         .logged = {"UPDTpasswdRewrite, ret: 0", "UpdatePasswdUserHomePathSet, err: 0"},
         .afterRun = ExpectAccountFilesClean},
        {.name = "a line that is no passwd entry stays as it is",
         .build = 770,
         .old = "@@ file /etc/passwd\n" + before + "a line of junk\n",
         .expected = "@@ file /etc/passwd\n" + kPasswd + "a line of junk\n"},
    });
}

TEST(AccountFileMigrations, MiscFileFromTheUsersAndTheirMail)
{
    Check({
        {.name = "users the system made get privilege 11 and their address",
         .build = 770,
         .old = "@@ file /etc/qorvuser.conf 0600\n"
                "#$_@UID__INDEX@_$1027$\n"
                "admin:0:root@example.com\n"
                "alice:4:\n"
                "@@ file /etc/mail\nalice=alice@example.com\nbob = \"bob@example.org\"\nadmin=root@example.com\n",
         .expected = "@@ file /etc/qorvuser.conf\nalice:11:alice@example.com\nbob:11:bob@example.org\n",
         .logged = {"UPDTQorvUserConfInit, ret: 0", "UpdateUserConfInit, err: 0"}},
        // The administrators group runs first in the table and needs the
        // user database, which cannot be built without the misc file: it
        // creates the file empty, and this row fills it.
        {.name = "a unit that never had the misc file",
         .build = 770,
         .old = "@@ absent /etc/qorvuser.conf\n",
         .expected = "@@ file /etc/qorvuser.conf\nalice:11:alice@example.com\nbob:11:\n",
         .logged = {"UpdateAddAdminGroup, err: 0", "UpdateUserConfInit, err: 0"}},
        {.name = "without a mail file every address is empty",
         .build = 770,
         .old = "@@ absent /etc/mail\n@@ file /etc/qorvuser.conf 0600\nold\n",
         .expected = "@@ absent /etc/mail\n@@ file /etc/qorvuser.conf\nalice:11:\nbob:11:\n",
         .logged = {"QLIBCFileGetKeyValue failed."}},
    });
}

TEST(AccountFileMigrations, PrivilegeFileFromTheOldBits)
{
    // The file manager's application id, which every converted user gets after the ids from its
    // bits.
    const std::string binder = "QORV.QVK.App.BinderWharf3.Instance";
    // alice's value 1 gives QORV.FTP; bob's 60 has four bits set and gives four ids. The comment
    // line, the empty line, ADMIN and guest give no line at all; the failing case has no expected
    // tree, so the old file must stay.
    Check({
        {.name = "bits become application ids, plus the file manager; admin and guest get none",
         .build = 1527,
         .old = "@@ file /etc/qorvuser.conf\n"
                "#$_@UID__INDEX@_$1027$\n"
                "# record user misc, format \"user_name:user_privilege:user_mail\"\n"
                "ADMIN:0:\n"
                "guest:63:\n"
                "alice:1:alice@example.com\n"
                "\n"
                "bob:60:\n",
         .expected = "@@ file /etc/qorvappprivilege.conf\n"
                     "alice:QORV.FTP:" +
                     binder +
                     "\n"
                     "bob:QORV.QVK.MelodyWharf.Application:QORV.QVK.HarvestWharf.Application:QORV.QVK.WardenWharf:"
                     "QORV.WebDav:" +
                     binder + "\n",
         .logged = {"UpdateQorvUserAppPrivilegeInit, ret: 0"}},
        {.name = "a line without ':' fails and leaves the old file whole",
         .build = 1527,
         .old = "@@ file /etc/qorvuser.conf\nalice:1:\nbroken line\nbob:1:\n",
         .exitCode = 255,
         .logged = {"UpdateQorvUserAppPrivilegeInit, ret: -1"}},
    });
}

TEST(AccountFileMigrations, MailServerAccountsAreAdded)
{
    // The account files without any mail server account.
    const std::string &passwd = kUsersPasswd;
    const std::string &shadow = kUsersShadow;
    const std::string group = UsersGroupWithSmmsp("smmsp:x:25:admin,nobody\n");
    // With postfix in passwd and group, dovecot goes in front of it in both, and maildrop stays
    // where it was; shadow holds both lines already and has no expected entry, so it must stay as
    // it was.
    Check({
        {.name = "none of them: each line at the top of its file",
         .build = 775,
         .old =
             "@@ file /etc/passwd\n" + passwd + "@@ file /etc/shadow 0600\n" + shadow + "@@ file /etc/group\n" + group,
         .expected = "@@ file /etc/passwd\n" + kMailPasswd + passwd + "@@ file /etc/shadow 0600\n" + kMailShadow +
                     shadow + "@@ file /etc/group\n" + kMailGroup + group,
         .logged = {"UpdateCreateLetterWharfUsers, err: 0"},
         .afterRun = ExpectAccountFilesClean},
        {.name = "postfix there already: only the others; a shadow line is not doubled",
         .build = 775,
         .old = "@@ file /etc/passwd\npostfix:x:125:125:Postfix User:/nonexist:/sbin/nologin\n" + passwd +
                "@@ file /etc/shadow 0600\n" + kMailShadow + shadow +
                "@@ file /etc/group\npostfix:x:125:postfix\nmaildrop:x:126:\n" + group,
         .expected = "@@ file /etc/passwd\n" + kMailPasswd + passwd +
                     "@@ file /etc/group\ndovecot:x:143:dovecot\npostfix:x:125:postfix\nmaildrop:x:126:\n" + group,
         .afterRun = ExpectAccountFilesClean},
    });
}

TEST(AccountFileMigrations, PasswordFilesLoseTheAccessOfOthers)
{
    // 0644 becomes 0640 and 0667 becomes 0660: only the three bits of others are cleared, the
    // owner's and group's bits and the owner 0:42 stay.
    Check({
        {.name = "open to others: only the bits of others go",
         .build = 1073,
         .old = "@@ file /etc/shadow 0644 0:42\n" + kShadow + "@@ file " + kSmbpasswd + " 0667\n" + kSmbUsers,
         .expected = "@@ file /etc/shadow 0640 0:42\n" + kShadow + "@@ file " + kSmbpasswd + " 0660\n" + kSmbUsers,
         .logged = {"UpdateRemoveShadowWorldRead"}},
    });
}

TEST(AccountFileMigrations, SambaPasswordFileLosesTheSystemUsers)
{
    const std::string &users = kSmbUsers;
    // The hash and flag fields shared by the test lines, from the colon after the uid to the end
    // of line.
    const std::string hash =
        ":AAD3B435B51404EEAAD3B435B51404EE:31D6CFE0D16AE931B73C59D7E0C089C0:[U          ]:LCT-1:\n";
    // root:0 and sshd:0022, read as 22, go, as does nobody:1023 behind blanks and a tab; odd:12x,
    // an empty uid and a uid too large for any integer type stay, as do the comment and the final
    // empty line.
    Check({
        {.name = "uids 0 to 1023 go; other numbers, bad uid fields and comments stay",
         .build = 2198,
         .old = "@@ file /usr/qorv/etc/private/smbpasswd 0640 0:25\n"
                "# Samba password file\n"
                "root:0" +
                hash + "  \tnobody:1023" + hash + "sshd:0022" + hash + users + "odd:12x" + hash + "none:" + hash +
                "big:1023000000000000000000" + hash + "\n",
         .expected = "@@ file /usr/qorv/etc/private/smbpasswd 0640 0:25\n"
                     "# Samba password file\n" +
                     users + "odd:12x" + hash + "none:" + hash + "big:1023000000000000000000" + hash + "\n",
         .logged = {"UpdateSmbpasswdRemoveSystemUsers, err: 0"}},
        {.name = "no Samba password file: nothing to do",
         .build = 2198,
         .old = "@@ absent /usr/qorv/etc/private/smbpasswd\n",
         .logged = {"UpdateSmbpasswdRemoveSystemUsers, err: 0"}},
    });
}

TEST(AccountFileMigrations, ReservedIdsAreRenewed)
{
    // jimbob holds the reserved uid and comes first; bob's ids cannot be
    // read (gid -1). Cleaning bob must not take jimbob's lines, which the
    // text "bob:x:1022:" and "BOB:" would also match.
    const std::string old =
        "@@ file /etc/passwd\n" + kPasswd.substr(0, kPasswd.find("bob:x:1027")) +
        "jimbob:x:1022:100::/var/services/homes/jimbob:/bin/sh\n"
        "bob:x:1022:-1::/var/services/homes/bob:/bin/sh\n"
        "carol:x:1021:100::/var/services/homes/carol:/bin/sh\n"
        "@@ file /etc/shadow 0600\n" +
        kShadow +
        "jimbob:$1$Jb5Tu8Wx$3mnXAl1gUKNMdqkjSROD11:19000:0:99999:7:::\n"
        "carol:*:19000:0:99999:7:::\n"
        "@@ file /usr/qorv/etc/private/smbpasswd 0600\n" +
        kSmbUsers +
        "jimbob:1022:AAD3B435B51404EEAAD3B435B51404EE:31D6CFE0D16AE931B73C59D7E0C089C0:[U          ]:LCT-5F000000:\n"
        "@@ file /etc/qorvappprivilege.conf\nJIMBOB:QORV.FTP\nBOB:QORV.FTP\nalice:QORV.FTP\n"
        "@@ file /etc/group\n" +
        GroupWithSmmsp("smmsp:x:25:admin,nobody\n") + "kept:x:102:alice,jimbob\n";
    // The user and group sets write every account file back from their
    // databases: jimbob's password and hashes stay under the new uid, the
    // set stamps the change, bob's lines are gone everywhere.
    const std::string expected =
        "@@ file /etc/passwd\n"
        "root:x:0:0:root:/root:/bin/ash\n"
        "postfix:x:125:125:Postfix User:/nonexist:/sbin/nologin\n"
        "dovecot:x:143:143:Dovecot User:/nonexist:/sbin/nologin\n"
        "carol:x:1021:100::/var/services/homes/carol:/bin/sh\n"
        "nobody:x:1023:1023:nobody:/home:/sbin/nologin\n"
        "admin:x:1024:100:System default user:/var/services/homes/admin:/bin/sh\n"
        "guest:x:1025:100:Guest:/nonexist:/sbin/nologin\n"
        "alice:x:1026:100:Alice:/var/services/homes/alice:/bin/sh\n"
        "jimbob:x:1027:100::/var/services/homes/jimbob:/bin/sh\n"
        "@@ file /etc/shadow 0600\n"
        "root:*:10933:0:99999:7:::\n"
        "postfix:*:10933:0:99999:7:::\n"
        "dovecot:*:10933:0:99999:7:::\n"
        "carol:*:19000:0:99999:7:::\n"
        "nobody:*:10933:0:99999:7:::\n"
        "admin:$1$mP6c6Sv3$fHRwm1HvrKpabGlnWHvIG.:19000:0:99999:7:::\n"
        "guest:*:19000:0:99999:7:::\n"
        "alice:$1$Ab3De6Gh$ZcdCp7PhwvOzbgDZuoKXe/:19000:0:99999:7:::\n"
        "jimbob:$1$Jb5Tu8Wx$3mnXAl1gUKNMdqkjSROD11:@DAY@:0:99999:7:::\n"
        "@@ file /etc/group\n"
        "#$_@GID__INDEX@_$65537$\n"
        "root:x:0:\n"
        "smmsp:x:25:admin\n"
        "users:x:100:\n"
        "administrators:x:101:admin\n"
        "postfix:x:125:postfix\n"
        "maildrop:x:126:\n"
        "dovecot:x:143:dovecot\n"
        "nobody:x:1023:\n"
        "sales:x:65536:alice\n"
        "kept:x:65537:alice,jimbob\n"
        "@@ file /etc/qorvuser.conf\n"
        "#$_@UID__INDEX@_$1026$\n"
        "# record user misc, format \"user_name:user_privilege:user_mail\"\n"
        "alice:11:alice@example.com\n"
        "jimbob:0:\n"
        "@@ file /etc/qorvappprivilege.conf\nALICE:QORV.FTP\nJIMBOB:QORV.FTP\n"
        "@@ file /usr/qorv/etc/private/smbpasswd 0600\n" +
        kSmbUsers.substr(0, kSmbUsers.find("bob:1027")) +
        "jimbob:1027:AAD3B435B51404EEAAD3B435B51404EE:31D6CFE0D16AE931B73C59D7E0C089C0:[U          ]:LCT-@LCT@:\n";
    // The day of the password change and the Samba change time are now.
    time_t started = time(nullptr);
    // Reads the two stamps the run wrote for jimbob and checks they fall between the case's start
    // and now: the shadow day in whole days since the epoch, seconds / 86400, and the Samba change
    // time as 8 hex digits after "LCT-". Both then replace @DAY@ and @LCT@ in the expected tree.
    auto stamped = [started](const fixture::Tree &after, fixture::Tree &expectedTree) {
        // Returns the text after from up to the next end character, or an empty string when from
        // is missing; atol of an empty string is 0, which then fails the lower bound.
        auto field = [&after](const std::string &path, const std::string &from, char end) {
            const std::string &data = after.at(path).data;
            size_t at = data.find(from);
            if (at == std::string::npos) {
                return std::string();
            }
            at += from.size();
            return data.substr(at, data.find(end, at) - at);
        };
        std::string day = field("/etc/shadow", "jimbob:$1$Jb5Tu8Wx$3mnXAl1gUKNMdqkjSROD11:", ':');
        std::string lct = field(kSmbpasswd, "jimbob:1027:", '\n');
        // Without "LCT-" the first 8 characters are taken, and a wrong field then fails the range
        // checks.
        lct = lct.substr(lct.find("LCT-") == std::string::npos ? 0 : lct.find("LCT-") + 4, 8);
        long now = static_cast<long>(time(nullptr));
        EXPECT_GE(atol(day.c_str()), static_cast<long>(started / 86400));
        EXPECT_LE(atol(day.c_str()), now / 86400);
        EXPECT_GE(strtol(lct.c_str(), nullptr, 16), static_cast<long>(started));
        EXPECT_LE(strtol(lct.c_str(), nullptr, 16), now);
        // A placeholder missing from the expected data is left alone.
        for (auto [path, mark, value] : {std::tuple{"/etc/shadow", "@DAY@", day}, {kSmbpasswd.c_str(), "@LCT@", lct}}) {
            std::string &data = expectedTree[path].data;
            size_t at = data.find(mark);
            if (at != std::string::npos) {
                data.replace(at, strlen(mark), value);
            }
        }
    };
    // The daemon lives from setUp to tearDown, so it records what the run sends; afterRun reads
    // its signals before tearDown resets it.
    std::optional<fixture::SignalDaemon> daemon;
    Check({
        {.name = "uid 1022 and gid 102 renewed; an account without ids loses its lines, no other",
         .build = 1869,
         .old = old,
         .expected = expected,
         .logged = {"get uid/gid failed for bob.", "UpdateRenewUidGid, err: 0"},
         .setUp = [&daemon] { daemon.emplace("/var/run/dazev.pid"); },
         .afterRun =
             [&daemon] {
                 // The user set told the hardware daemon once.
                 EXPECT_EQ(daemon->Signals(), std::vector<int>{47});
                 // The rewritten files must still pass pwck and grpck after the uid and gid
                 // change.
                 ExpectAccountFilesClean();
                 // Lookups through the rebuilt databases and the name
                 // service give the new ids.
                 int uid = -1;
                 int gid = -1;
                 // jimbob now has uid 1027 and kept gid 65537, and bob, whose lines went, is found
                 // nowhere; the same ids come back through getpwnam and getgrnam.
                 EXPECT_EQ(QORVUserGetUGID("jimbob", &uid, &gid), 0);
                 EXPECT_EQ(uid, 1027);
                 gid_t gidKept = 0;
                 EXPECT_EQ(QORVGroupGetGID("kept", &gidKept), 0);
                 EXPECT_EQ(gidKept, 65537u);
                 EXPECT_NE(QORVUserGetUGID("bob", &uid, &gid), 0);
                 const struct passwd *pPw = getpwnam("jimbob");
                 ASSERT_NE(pPw, nullptr);
                 EXPECT_EQ(pPw->pw_uid, 1027u);
                 const struct group *pGr = getgrnam("kept");
                 ASSERT_NE(pGr, nullptr);
                 EXPECT_EQ(pGr->gr_gid, 65537u);
             },
         .tearDown = [&daemon] { daemon.reset(); },
         .chosen = stamped},
    });
}
TEST(AccountFileMigrations, FileManagerPrivilegeMovesToItsNewId)
{
    // carol and dave extend the users at 1028 and 1029 for the cases "the new only" and "neither".
    const std::string passwd = kPasswd + "carol:x:1028:100::/var/services/homes/carol:/bin/sh\n"
                                         "dave:x:1029:100::/var/services/homes/dave:/bin/sh\n";
    const std::string shadowMore = "carol:*:19000:0:99999:7:::\ndave:*:19000:0:99999:7:::\n";
    // QORV.BinderWharf becomes the file manager's new id, given once when a user had both, and a
    // user with neither keeps its list. admin keeps the old id. The written file names users in
    // capitals, and passwd and shadow come back in the database's order.
    Check({
        // A changed list is stored through the privilege operations, which
        // write every account file back from the user database.
        {.name = "the old id only, both, the new only, neither; admin is no user's",
         .build = 2004,
         .old = "@@ file /etc/passwd\n" + passwd + "@@ file /etc/shadow 0600\n" + kShadow + shadowMore +
                "@@ file /etc/qorvappprivilege.conf\n"
                "admin:QORV.BinderWharf\n"
                "alice:QORV.BinderWharf:QORV.FTP\n"
                "bob:QORV.BinderWharf:QORV.QVK.App.BinderWharf3.Instance\n"
                "carol:QORV.FTP\n"
                "dave:QORV.QVK.App.BinderWharf3.Instance\n",
         .expected = "@@ file /etc/passwd\n"
                     "root:x:0:0:root:/root:/bin/ash\n"
                     "postfix:x:125:125:Postfix User:/nonexist:/sbin/nologin\n"
                     "dovecot:x:143:143:Dovecot User:/nonexist:/sbin/nologin\n"
                     "nobody:x:1023:1023:nobody:/home:/sbin/nologin\n"
                     "admin:x:1024:100:System default user:/var/services/homes/admin:/bin/sh\n"
                     "guest:x:1025:100:Guest:/nonexist:/sbin/nologin\n"
                     "alice:x:1026:100:Alice:/var/services/homes/alice:/bin/sh\n"
                     "bob:x:1027:100::/var/services/homes/bob:/bin/sh\n"
                     "carol:x:1028:100::/var/services/homes/carol:/bin/sh\n"
                     "dave:x:1029:100::/var/services/homes/dave:/bin/sh\n"
                     "@@ file /etc/shadow 0600\n"
                     "root:*:10933:0:99999:7:::\n"
                     "postfix:*:10933:0:99999:7:::\n"
                     "dovecot:*:10933:0:99999:7:::\n"
                     "nobody:*:10933:0:99999:7:::\n"
                     "admin:$1$mP6c6Sv3$fHRwm1HvrKpabGlnWHvIG.:19000:0:99999:7:::\n"
                     "guest:*:19000:0:99999:7:::\n"
                     "alice:$1$Ab3De6Gh$ZcdCp7PhwvOzbgDZuoKXe/:19000:0:99999:7:::\n"
                     "bob:$1$Qr5Tu8Wx$3mnXAl1gUKNMdqkjSROD11:19000:0:99999:7:::\n"
                     "carol:*:19000:0:99999:7:::\n"
                     "dave:*:19000:0:99999:7:::\n"
                     "@@ file /etc/qorvuser.conf\n"
                     "#$_@UID__INDEX@_$1029$\n"
                     "# record user misc, format \"user_name:user_privilege:user_mail\"\n"
                     "alice:11:alice@example.com\n"
                     "bob:11:\n"
                     "@@ file /etc/qorvappprivilege.conf\n"
                     "ADMIN:QORV.BinderWharf\n"
                     "ALICE:QORV.FTP:QORV.QVK.App.BinderWharf3.Instance\n"
                     "BOB:QORV.QVK.App.BinderWharf3.Instance\n"
                     "CAROL:QORV.FTP\n"
                     "DAVE:QORV.QVK.App.BinderWharf3.Instance\n",
         .logged = {"RemoveBinderWharfPriv, ret: 0"}},
        {.name = "neither id anywhere: nothing is stored",
         .build = 2004,
         .old = "@@ file /etc/qorvappprivilege.conf\nalice:QORV.FTP\nbob:QORV.WebDav\n",
         .logged = {"RemoveBinderWharfPriv, ret: 0"}},
    });
}

// A domain member with security=ads and no winbind gets "admin users" for its workgroup's two
// admin groups; the failing case has no expected tree and exits 255.
TEST(AccountFileMigrations, DomainAdministratorsInTheShareConfiguration)
{
    // The global section keeps the order of its keys, the new one last; a
    // second walk finds the value in place and changes nothing.
    Check({
        {.name = "a domain member without winbind: the workgroup's admin groups",
         .build = 2140,
         .old = "@@ file /usr/qorv/etc/smb.conf\n[global]\n\tworkgroup=CORP\n\tsecurity=ads\n"
                "\trealm=CORP.EXAMPLE.COM\n[Public]\n\tpath=/volume1/Public\n",
         .expected = "@@ file /usr/qorv/etc/smb.conf\n"
                     "[global]\n"
                     "\tworkgroup=CORP\n"
                     "\tsecurity=ads\n"
                     "\trealm=CORP.EXAMPLE.COM\n"
                     "\tadmin users=@CORP\\Enterprise Admins,@CORP\\Domain Admins\n"
                     "[Public]\n"
                     "\tpath=/volume1/Public\n"},
        {.name = "no share configuration: the row fails",
         .build = 2140,
         .old = "@@ absent /usr/qorv/etc/smb.conf\n",
         .exitCode = 255,
         .logged = {"Fail to add 'admin users' entry to smb.conf"}},
    });
}

TEST(AccountFileMigrations, DomainIsLeftOnModelsWithoutDomains)
{
    // A domain member with its admin users set, domain joined and user homes on, in the share
    // configuration and the info file.
    const std::string member = "@@ file /usr/qorv/etc/smb.conf\n[global]\n\tworkgroup=CORP\n\tsecurity=ads\n"
                               "\trealm=CORP.EXAMPLE.COM\n\tadmin users=@CORP\\Domain Admins\n"
                               "[Public]\n\tpath=/volume1/Public\n"
                               "@@ keys /etc/qorvinfo.conf\ndomainjoined=\"yes\"\nenableduserhome=\"yes\"\n";
    // The net tool is faked to print nothing and exit 0; netNotAsked asserts no call was recorded,
    // in every case.
    auto netQuiet = [] { fixture::FakeTool("/usr/qorv/bin/net", "", 0); };
    auto netNotAsked = [] { EXPECT_TRUE(fixture::ToolCalls("/usr/qorv/bin/net").empty()); };
    // The return to a workgroup keeps backups of what it changed.
    auto backups = [](const fixture::Tree &after, fixture::Tree &expected) {
        // Both .bak files must exist; their content goes into the expected tree after checking the
        // smb.conf copy still holds security=ads.
        for (const char *szBak : {"/usr/qorv/etc/smb.conf.bak", "/etc/nsswitch.conf.bak"}) {
            ASSERT_TRUE(after.count(szBak)) << szBak;
            expected[szBak] = after.at(szBak);
        }
        EXPECT_NE(after.at("/usr/qorv/etc/smb.conf.bak").data.find("security=ads"), std::string::npos);
    };
    // Without supportdomain the member gets workgroup WORKGROUP, security user and realm *, keeps
    // admin users, and both info keys turn "no"; with supportdomain "YES", or with no domain at
    // all, nothing changes.
    Check({
        {.name = "a member on a model without domain support becomes a workgroup server",
         .event = "before_space_assemble",
         .old = member,
         .expected = "@@ file /usr/qorv/etc/smb.conf\n"
                     "[global]\n"
                     "\tworkgroup=WORKGROUP\n"
                     "\tsecurity=user\n"
                     "\trealm=*\n"
                     "\tadmin users=@CORP\\Domain Admins\n"
                     "[Public]\n"
                     "\tpath=/volume1/Public\n"
                     "@@ keys /etc/qorvinfo.conf\ndomainjoined=\"no\"\nenableduserhome=\"no\"\n",
         .logged = {"[MigrateCheckDomainConf] Success to removing config of domain"},
         .setUp = netQuiet,
         .afterRun = netNotAsked,
         .chosen = backups},
        {.name = "with domain support the member stays",
         .event = "before_space_assemble",
         .old = member + "@@ keys /etc.defaults/qorvinfo.conf\nsupportdomain=\"YES\"\n",
         .logged = {"[MigrateCheckDomainConf] Skip removing domain config (is_support: 1, is_enabled: 1)"},
         .setUp = netQuiet,
         .afterRun = netNotAsked},
        {.name = "a workgroup server has nothing to leave",
         .event = "before_space_assemble",
         .logged = {"[MigrateCheckDomainConf] Skip removing domain config (is_support: 0, is_enabled: 0)"},
         .setUp = netQuiet,
         .afterRun = netNotAsked},
    });
}

TEST(AccountFileMigrations, WholeUpgradeOfAnOldUnit)
{
    // An old unit: sshd at reserved uid 1022, kept at gid 102, a domain account, homes under
    // /home, shadow and Samba file at 0644, a user's administrators group at 65536, the old file
    // manager id and Samba lines for root and nobody.
    const std::string old =
        "@@ file /etc/passwd\n"
        "root:x:0:0:root:/root:/bin/ash\n"
        "nobody:x:1023:1023:nobody:/home:/sbin/nologin\n"
        "sshd:x:1022:100:ssh user:/home/sshd:/bin/sh\n"
        "admin:x:1024:100:System default user:/home/admin:/bin/sh\n"
        "guest:x:1025:100:Guest:/nonexist:/sbin/nologin\n"
        "alice:x:1026:100:Alice:/home/alice:/bin/sh\n"
        "CORP\\carol:x:1030:100::/home/CORP/carol:/bin/sh\n"
        "jimbob:x:1027:100::/home/jimbob:/bin/sh\n"
        "bob:x:1028:100::/home/bob:/bin/sh\n"
        "@@ file /etc/shadow 0644\n"
        "root:*:10933:0:99999:7:::\n"
        "nobody:*:10933:0:99999:7:::\n"
        "sshd:*:10933:0:99999:7:::\n"
        "admin:$1$mP6c6Sv3$fHRwm1HvrKpabGlnWHvIG.:19000:0:99999:7:::\n"
        "guest:*:19000:0:99999:7:::\n"
        "alice:$1$Ab3De6Gh$ZcdCp7PhwvOzbgDZuoKXe/:19000:0:99999:7:::\n"
        "jimbob:$1$Jb5Tu8Wx$3mnXAl1gUKNMdqkjSROD11:19000:0:99999:7:::\n"
        "bob:$1$Qr5Tu8Wx$3mnXAl1gUKNMdqkjSROD11:19000:0:99999:7:::\n"
        "@@ file /etc/group\n"
        "root:x:0:\n"
        "smmsp:x:25:nobody,bob\n"
        "users:x:100:\n"
        "nobody:x:1023:\n"
        "kept:x:102:alice\n"
        "administrators:x:65536:bob\n"
        "sales:x:65537:alice,jimbob\n"
        "@@ file /etc/group_desc\nsales:Sales team\n"
        "@@ file /etc/qorvuser.conf\n"
        "#$_@UID__INDEX@_$1028$\n"
        "admin:0:\n"
        "alice:1:\n"
        "@@ file /etc/qorvappprivilege.conf\n"
        "alice:QORV.BinderWharf\n"
        "bob:QORV.BinderWharf:QORV.QVK.App.BinderWharf3.Instance\n"
        "jimbob:QORV.QVK.App.BinderWharf3.Instance\n"
        "sshd:QORV.FTP\n"
        "@@ file /usr/qorv/etc/private/smbpasswd 0644\n"
        "root:0:AAD3B435B51404EEAAD3B435B51404EE:31D6CFE0D16AE931B73C59D7E0C089C0:[U          ]:LCT-5F000000:\n"
        "nobody:1023:AAD3B435B51404EEAAD3B435B51404EE:31D6CFE0D16AE931B73C59D7E0C089C0:[U          ]:LCT-5F000000:\n"
        "admin:1024:AAD3B435B51404EEAAD3B435B51404EE:31D6CFE0D16AE931B73C59D7E0C089C0:[U          ]:LCT-5F000000:\n"
        "alice:1026:E52CAC67419A9A224A3B108F3FA6CB6D:8846F7EAEE8FB117AD06BDD830B7586C:[U          ]:LCT-5F000000:\n"
        "bob:1O28:AAD3B435B51404EEAAD3B435B51404EE:31D6CFE0D16AE931B73C59D7E0C089C0:[U          ]:LCT-5F000000:\n";
    // Every file the walks may write; what each holds after the run becomes its expected content.
    const std::vector<std::string> accountFiles = {"/etc/passwd",        "/etc/shadow",
                                                   "/etc/group",         "/etc/group_desc",
                                                   "/etc/qorvuser.conf", "/etc/qorvappprivilege.conf",
                                                   kSmbpasswd,           "/etc/qorvlog.conf"};
    // What every walk leaves, checked in the files it wrote; the files
    // then stand in the expected tree.
    auto converted = [accountFiles](bool fFromOld) {
        // Checks the properties every walk must leave rather than exact text, then copies each
        // account file present after the run into the expected tree, so the tree comparison passes
        // for them.
        return [accountFiles, fFromOld](const fixture::Tree &after, fixture::Tree &expected) {
            const std::string &smb = after.at(kSmbpasswd).data;
            // A leading "\n" lets a root or nobody line at the very start of the file match too.
            for (const char *szSystem : {"\nroot:", "\nnobody:"}) {
                EXPECT_EQ(("\n" + smb).find(szSystem), std::string::npos) << smb;
            }
            const std::string &priv = after.at("/etc/qorvappprivilege.conf").data;
            // The appended "\n" lets an old id that ends the file without a newline match
            // ":QORV.BinderWharf\n".
            EXPECT_EQ((priv + "\n").find(":QORV.BinderWharf:"), std::string::npos) << priv;
            EXPECT_EQ((priv + "\n").find(":QORV.BinderWharf\n"), std::string::npos) << priv;
            const std::string &passwd = after.at("/etc/passwd").data;
            // After either walk no passwd line has uid 1022 and no group line gid 102.
            EXPECT_EQ(passwd.find(":x:1022:"), std::string::npos) << passwd;
            EXPECT_EQ(after.at("/etc/group").data.find(":x:102:"), std::string::npos);
            // Only the walk from build 540 checks the earlier migrations: domain account gone, new
            // homes, no access for others, the system's administrators at 101, the user's group as
            // administrators1 and admin in smmsp.
            if (fFromOld) {
                EXPECT_EQ(passwd.find('\\'), std::string::npos) << passwd;
                EXPECT_NE(passwd.find("alice:x:1026:100:Alice:/var/services/homes/alice:/bin/sh\n"), std::string::npos);
                // & 07 keeps only the bits of others, which must all be clear.
                EXPECT_EQ(after.at("/etc/shadow").mode & 07, 0u);
                EXPECT_EQ(after.at(kSmbpasswd).mode & 07, 0u);
                EXPECT_NE(after.at("/etc/group").data.find("\nadministrators:x:101:admin\n"), std::string::npos);
                EXPECT_NE(after.at("/etc/group").data.find("\nadministrators1:x:65536:bob\n"), std::string::npos);
                EXPECT_NE(after.at("/etc/group").data.find("\nsmmsp:x:25:admin"), std::string::npos);
            }
            for (const std::string &path : accountFiles) {
                if (after.count(path)) {
                    expected[path] = after.at(path);
                }
            }
        };
    };
    // sshd must leave 1022 for a uid of 1024 or more and kept a gid of 65536 or more, alike
    // through the user and group databases and the name service.
    auto renewed = [] {
        ExpectAccountFilesClean();
        int uid = -1;
        int gid = -1;
        ASSERT_EQ(QORVUserGetUGID("sshd", &uid, &gid), 0);
        EXPECT_GE(uid, 1024);
        EXPECT_NE(uid, 1022);
        const struct passwd *pPw = getpwnam("sshd");
        ASSERT_NE(pPw, nullptr);
        EXPECT_EQ(pPw->pw_uid, static_cast<uid_t>(uid));
        gid_t gidKept = 0;
        ASSERT_EQ(QORVGroupGetGID("kept", &gidKept), 0);
        EXPECT_GE(gidKept, 65536u);
        const struct group *pGr = getgrnam("kept");
        ASSERT_NE(pGr, nullptr);
        EXPECT_EQ(pGr->gr_gid, gidKept);
    };
    // From build 540 the second walk must leave the misc and privilege files as given in
    // secondRun; from 1869 converted(false) skips the checks of the older migrations.
    Check({
        // The misc and privilege files are made again from the users at
        // every walk from so old a build; the second walk writes them in
        // their first form again after the sets wrote theirs.
        {.name = "from build 540",
         .build = 540,
         .old = old,
         .afterRun = renewed,
         .secondRun = "@@ file /etc/qorvuser.conf\nalice:11:alice@example.com\nbob:11:\njimbob:11:\nsshd:11:\n"
                      "@@ file /etc/qorvappprivilege.conf\n"
                      "alice:QORV.FTP:QORV.QVK.HarvestWharf.Application:QORV.QVK.App.BinderWharf3.Instance\n"
                      "bob:QORV.FTP:QORV.QVK.HarvestWharf.Application:QORV.QVK.App.BinderWharf3.Instance\n"
                      "jimbob:QORV.FTP:QORV.QVK.HarvestWharf.Application:QORV.QVK.App.BinderWharf3.Instance\n"
                      "sshd:QORV.FTP:QORV.QVK.HarvestWharf.Application:QORV.QVK.App.BinderWharf3.Instance\n",
         .chosen = converted(true)},
        {.name = "from build 1869", .build = 1869, .old = old, .afterRun = renewed, .chosen = converted(false)},
    });
}
