// Network-backup accounts: the account list and secrets file after each
// kind of change, read back whole; the daemon bracketing a change; stored
// secrets read back; the password hash and the reserved names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_service.h"
#include "qlib_err.h"
#include "qorv_netbkp.h"

namespace
{

// Fixed paths the account code reads and writes; every case lays out a fresh appliance before
// writing to them.
constexpr const char kConf[] = "/etc/rsyncd.conf";
constexpr const char kSecrets[] = "/etc/rsyncd.secrets";
// kHead opens every configuration the cases build; Conf appends the auth line and, unless told not
// to, the secrets-file line.
constexpr const char kHead[] = "uid = root\n[NetBak]\npath = /share/NetBak\n";
constexpr const char kSecretsLine[] = "secrets file = /etc/rsyncd.secrets\n";

// In the rows, op 1 adds or replaces an account, 2 renames, 3 removes, and 4 is refused as
// unknown.
struct AccountCase {
    const char *name;
    std::string conf;
    const char *secrets; // null: no secrets file
    int op;
    const char *oldName;
    const char *newName;
    const char *secret;
    int expected;
    std::string confAfter;
    const char *secretsAfter; // null: no secrets file
};

// For example, Conf("auth users = bob\n") gives kHead, then that line, then kSecretsLine.
std::string Conf(const std::string &authLine, bool secretsLine = true)
{
    return kHead + authLine + (secretsLine ? kSecretsLine : "");
}

TEST(NetBackupSetServerPasswd, ChangesBothFiles)
{
    // Builds "account0,...,account29": 10 names of 8 characters plus 20 of 9, plus 29 commas,
    // makes 289 characters, well past 127.
    const std::string longList = [] {
        std::string s;
        for (int i = 0; i < 30; ++i) {
            if (i > 0) {
                s += ',';
            }
            s += "account";
            s += std::to_string(i);
        }
        return s;
    }();
    // Names match the list without regard to case ("Bob" is renamed, "BOB" is not added twice),
    // but the secrets line keeps the name as given. "admin" is stored as root in both files.
    const AccountCase cases[] = {
        {"admin is root in both files", Conf("auth users = bob\n"), "bob:b1\n", 1, nullptr, "admin", "s", 0,
         Conf("auth users = bob,root\n"), "bob:b1\nroot:s\n"},
        {"listed already, other case", Conf("auth users = bob\n"), "jim:j\n", 1, nullptr, "BOB", "s", 0,
         Conf("auth users = bob\n"), "jim:j\nBOB:s\n"},
        {"adding again replaces the secret", Conf("auth users = bob,jim\n"), "bob:old\njim:j\n", 1, nullptr, "bob",
         "new", 0, Conf("auth users = bob,jim\n"), "bob:new\njim:j\n"},
        {"a longer name's line is not the account's", Conf("auth users = bobby\n"), "bobby:x\n", 1, nullptr, "bob", "s",
         0, Conf("auth users = bobby,bob\n"), "bobby:x\nbob:s\n"},
        {"rename in place", Conf("auth users = ann,Bob,cy\n"), "ann:a\nbob:b\ncy:c\n", 2, "bob", "jim", "s", 0,
         Conf("auth users = ann,jim,cy\n"), "ann:a\njim:s\ncy:c\n"},
        {"rename of an unlisted account appends", Conf("auth users = ann\n"), "ann:a\n", 2, "bob", "jim", "s", 0,
         Conf("auth users = ann,jim\n"), "ann:a\njim:s\n"},
        {"rename of admin", Conf("auth users = root\n"), "root:r\n", 2, "admin", "admin", "s", 0,
         Conf("auth users = root\n"), "root:s\n"},
        {"remove", Conf("auth users = ann,bob\n"), "ann:a\nbob:b\n", 3, "bob", nullptr, nullptr, 0,
         Conf("auth users = ann\n"), "ann:a\n"},
        {"remove the only account", Conf("auth users = bob\n"), "bob:b\n", 3, "bob", nullptr, nullptr, 0,
         Conf("auth users =\n"), ""},
        {"remove without a list adds none", Conf(""), "bob:b\n", 3, "bob", nullptr, nullptr, 0, Conf(""), ""},
        {"remove of an unlisted account", Conf("auth users = ann\n"), "ann:a\n", 3, "bob", nullptr, nullptr, 0,
         Conf("auth users = ann\n"), "ann:a\n"},
        {"remove without a secrets file fails", Conf("auth users = bob\n"), nullptr, 3, "bob", nullptr, nullptr, -1,
         Conf("auth users =\n"), nullptr},
        {"no list yet", Conf(""), "", 1, nullptr, "bob", "s", 0, Conf("") + "auth users = bob\n", "bob:s\n"},
        {"secrets line missing", Conf("auth users = ann\n", false), "ann:a\n", 1, nullptr, "bob", "s", 0,
         Conf("auth users = ann,bob\n", false) + kSecretsLine, "ann:a\nbob:s\n"},
        {"first secrets file", Conf("auth users =\n"), nullptr, 1, nullptr, "bob", "s", 0, Conf("auth users = bob\n"),
         "bob:s\n"},
        {"empty items stay", Conf("auth users = a,,b\n"), "", 1, nullptr, "c", "s", 0, Conf("auth users = a,,b,c\n"),
         "c:s\n"},
        {"blanks around the list", Conf("auth users =   a,b  \n"), "", 1, nullptr, "c", "s", 0,
         Conf("auth users = a,b,c\n"), "c:s\n"},
        {"commented list ignored", Conf("#auth users = x\nauth users = a\n"), "", 1, nullptr, "c", "s", 0,
         Conf("#auth users = x\nauth users = a,c\n"), "c:s\n"},
        {"a list past 127 characters is kept whole", Conf("auth users = " + longList + "\n"), "", 1, nullptr, "bob",
         "s", 0, Conf("auth users = " + longList + ",bob\n"), "bob:s\n"},
        {"add without a secret", Conf("auth users = a\n"), "", 1, nullptr, "bob", nullptr, -1, Conf("auth users = a\n"),
         ""},
        {"rename without the old name", Conf("auth users = a\n"), "", 2, nullptr, "bob", "s", -1,
         Conf("auth users = a\n"), ""},
        {"remove without a name", Conf("auth users = a\n"), "", 3, nullptr, "a", nullptr, -1, Conf("auth users = a\n"),
         ""},
        {"unknown operation", Conf("auth users = a\n"), "", 4, "a", "b", "s", -1, Conf("auth users = a\n"), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh appliance for each row keeps one row's files from leaking into the next.
        fixture::LayOut(fixture::Appliance());
        fixture::WriteFile(kConf, c.conf);
        if (c.secrets) {
            fixture::WriteFile(kSecrets, c.secrets, 0600);
        } else {
            // Rows with a null secrets value need no secrets file at all, so a stale one from the
            // layout is removed.
            unlink(kSecrets);
        }
        EXPECT_EQ(QORVNetBackupSetServerPasswd(c.oldName, c.newName, c.secret, c.op), c.expected);
        EXPECT_EQ(fixture::ReadFile(kConf), c.confAfter);
        ASSERT_EQ(fixture::Exists(kSecrets), c.secretsAfter != nullptr);
        if (c.secretsAfter) {
            EXPECT_EQ(fixture::ReadFile(kSecrets), c.secretsAfter);
            struct stat st;
            // lstat checks the path itself, so a link in its place would not pass as a regular
            // file with the right mode.
            ASSERT_EQ(lstat(kSecrets, &st), 0);
            // Mode 0640 and owner uid 0, gid 25 are checked only after a successful change, since
            // failing rows may never touch the file.
            if (c.expected == 0) {
                EXPECT_EQ(st.st_mode & 07777, 0640u);
                EXPECT_EQ(st.st_uid, 0u);
                EXPECT_EQ(st.st_gid, 25u);
            }
        }
    }
}

// Every row carries a newline, CR, tab, blank, colon or comma that could add a line or a list
// entry. Each must be refused with both files left byte for byte as they were.
TEST(NetBackupSetServerPasswd, RefusesNamesAndSecretsThatWouldForgeEntries)
{
    const struct {
        const char *what;
        int op;
        const char *oldName;
        const char *newName;
        const char *secret;
    } cases[] = {
        {"a name adding a root line", 1, nullptr, "eve\nroot", "pw"},
        {"a secret adding a root line", 1, nullptr, "eve", "pw\nroot:forged"},
        {"a secret with a carriage return", 1, nullptr, "eve", "pw\r"},
        {"a name adding root to the list", 1, nullptr, "bob,root", "pw"},
        {"a name adding a configuration line", 1, nullptr, "eve\nsecrets file = /tmp/x", "pw"},
        {"a name with a colon", 1, nullptr, "eve:x", "pw"},
        {"a name with a blank", 1, nullptr, "eve root", "pw"},
        {"a name with a tab", 1, nullptr, "eve\troot", "pw"},
        {"a new name in a rename", 2, "bob", "bob,root", "pw"},
        {"an old name in a rename", 2, "bob\nroot", "jim", "pw"},
        {"a secret in a rename", 2, "bob", "jim", "pw\nroot:forged"},
        {"a name to remove", 3, "bob,ann", nullptr, nullptr},
    };
    const std::string conf = Conf("auth users = ann,bob\n");
    const std::string secrets = "ann:a\nbob:b\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fixture::LayOut(fixture::Appliance());
        fixture::WriteFile(kConf, conf);
        fixture::WriteFile(kSecrets, secrets, 0640);
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVNetBackupSetServerPasswd(c.oldName, c.newName, c.secret, c.op), -1);
        EXPECT_EQ(QLIBCErrGet(), 0x0D00);
        EXPECT_EQ(fixture::ReadFile(kConf), conf);
        EXPECT_EQ(fixture::ReadFile(kSecrets), secrets);
    }
}

// With a link at the secrets path, the add must fail and the link's target must keep its mode
// 0644.
TEST(NetBackupSetServerPasswd, RefusesASecretsLink)
{
    fixture::LayOut(fixture::Appliance());
    fixture::WriteFile(kConf, Conf("auth users =\n"));
    fixture::WriteFile("/etc/elsewhere", "x\n", 0644);
    unlink(kSecrets);
    ASSERT_EQ(symlink("/etc/elsewhere", kSecrets), 0);
    EXPECT_EQ(QORVNetBackupSetServerPasswd(nullptr, "bob", "s", 1), -1);
    struct stat st;
    ASSERT_EQ(stat("/etc/elsewhere", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// With use_rsyncd_conf set, the daemon is stopped before the change and started after it, even
// when the stop fails or the change itself fails.
TEST(NetBackupSetServerPasswd, StartsTheStoppedDaemonAgainOnEveryPath)
{
    const struct {
        const char *name;
        bool conf; // false: no "/etc/rsyncd.conf", the change fails
        int stopCode;
        int expected;
    } cases[] = {
        {"success", true, 0, 0},
        {"a failing stop goes on", true, -1, 0},
        {"a failed change", false, 0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fixture::Appliance a;
        a.info = {{"use_rsyncd_conf", "Yes"}};
        fixture::LayOut(a);
        fixture::ServiceTools();
        fixture::ClearServiceLog();
        // Scripts the stop action's exit code, so the row can make the stop fail.
        fixture::ServiceTool("/usr/qorv/etc/rc.d/S84rsyncd.sh", {{"stop", c.stopCode}});
        if (c.conf) {
            fixture::WriteFile(kConf, Conf("auth users =\n"));
        } else {
            unlink(kConf);
        }
        EXPECT_EQ(QORVNetBackupSetServerPasswd(nullptr, "bob", "s", 1), c.expected);
        EXPECT_EQ(fixture::ServiceLog(), (std::vector<std::string>{"S84rsyncd.sh stop", "S84rsyncd.sh start"}));
    }
    // Without the setting the daemon is left alone.
    fixture::LayOut(fixture::Appliance());
    fixture::ServiceTools();
    fixture::ClearServiceLog();
    fixture::WriteFile(kConf, Conf("auth users =\n"));
    EXPECT_EQ(QORVNetBackupSetServerPasswd(nullptr, "bob", "s", 1), 0);
    EXPECT_TRUE(fixture::ServiceLog().empty());
}

TEST(NetBackupGetServerPasswd, ReadsTheAccountsLine)
{
    fixture::LayOut(fixture::Appliance());
    // The "jimbob" line must not match "bob" or "jim", and the commented "#ann" line must not
    // match "ann".
    fixture::WriteFile(kSecrets, "jimbob:other\nbob:hash|c2VjcmV0\nroot:r00t\n#ann:commented\n", 0640);
    const struct {
        const char *name;
        int size;
        int expected;
        const char *out;
    } cases[] = {
        {"bob", 64, 0, "hash|c2VjcmV0"},
        {"admin", 64, 0, "r00t"},
        {"root", 64, 0, "r00t"},
        {"bob", 5, 0, "hash"},
        {"ann", 64, -1, ""},
        {"jim", 64, -1, ""},
        {"bob", -1, -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char szOut[64] = {};
        EXPECT_EQ(QORVNetBackupGetServerPasswd(c.name, szOut, c.size), c.expected);
        EXPECT_STREQ(szOut, c.out);
    }
    char szOut[8];
    EXPECT_EQ(QORVNetBackupGetServerPasswd(nullptr, szOut, sizeof(szOut)), -1);
    EXPECT_EQ(QORVNetBackupGetServerPasswd("bob", nullptr, 8), -1);
    unlink(kSecrets);
    EXPECT_EQ(QORVNetBackupGetServerPasswd("bob", szOut, sizeof(szOut)), -1);
}

// Absent, empty and "tkaw" salts all give the same hash, and only the first two salt characters
// count; a salt of "!!xx" is refused.
TEST(NetBkpCryptPass, HashesUnderTheSaltSetting)
{
    const struct {
        const char *salt; // null: absent
        const char *password;
        int size;
        int expected;
        const char *out;
    } cases[] = {
        {nullptr, "secret", 64, 0, "tkXQwCOmZbEHE"},
        {"tkaw", "secret", 64, 0, "tkXQwCOmZbEHE"},
        {"", "secret", 64, 0, "tkXQwCOmZbEHE"},
        {nullptr, "secret", 6, 0, "tkXQw"},
        {"tkzz", "secret", 64, 0, "tkXQwCOmZbEHE"}, // only two characters count
        {"ab12", "secret", 64, 0, "abNANd1rDfiNc"},
        {"!!xx", "secret", 64, -1, ""},
        {nullptr, "secret", -1, -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.salt ? c.salt : "(absent)") + " " + std::to_string(c.size));
        fixture::Appliance a;
        if (c.salt) {
            a.info = {{"netbkp_salt", c.salt}};
        }
        fixture::LayOut(a);
        char szOut[64];
        // The buffer is pre-filled with 'x', so expecting "" on a failing row shows the call
        // writes an empty string rather than leaving the buffer as it was.
        memset(szOut, 'x', sizeof(szOut));
        szOut[63] = '\0';
        EXPECT_EQ(QORVNetBkpCryptPass(c.password, szOut, c.size), c.expected);
        // With size -1 the content is not checked, since the call is refused.
        if (c.size >= 0) {
            EXPECT_STREQ(szOut, c.out);
        }
    }
    char szOut[16];
    EXPECT_EQ(QORVNetBkpCryptPass(nullptr, szOut, sizeof(szOut)), -1);
    EXPECT_EQ(QORVNetBkpCryptPass("x", nullptr, 16), -1);
}

// Only root, admin and rsync are reserved, in any case; "rsyncd" and "adm" are not, and empty or
// null names give 0.
TEST(NetBkpIsReservedName, AnyCaseOfTheThreeNames)
{
    const struct {
        const char *name;
        int expected;
    } cases[] = {{"root", 1}, {"Admin", 1}, {"RSYNC", 1}, {"rsyncd", 0}, {"adm", 0},
                 {"", 0},     {nullptr, 0}, {"bob", 0},   {"ROOT", 1}};
    for (const auto &c : cases) {
        EXPECT_EQ(QORVNetBkpIsReservedName(c.name), c.expected) << (c.name ? c.name : "(null)");
    }
}

} // namespace
