// Migrations of stored secrets: rsync account secrets, the passwords and
// keys of the backup sets and of the database, the scrambled keys of the
// directory browser, the cloud printer and the remote mounts, and the mail
// and SMS notification passwords. Each old form is made here with the
// system's own scrambler; after the real updater's walk every secret reads
// back as its plain text and no log line holds any form of one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_tree.h"
#include "qlib_crypt.h"

namespace
{

using fixture::StoredPassword;

// The password as stored forms read back.
std::string Plain(const std::string &stored)
{
    char out[512] = {};
    EXPECT_NE(QLIBCryptSzDecrypt(stored.c_str(), out, sizeof(out)), nullptr) << stored;
    return out;
}

// Whether a line or a key=value file keeps a scrambled byte as it is.
bool LineKeeps(unsigned char c)
{
    return c != 0 && c != '\n' && c != '\r' && c != '"' && c != '|' && c != ' ' && c != '\t';
}

// The scrambled bytes of a password, the form old releases stored without
// Base64, written for an "esc" tree. The passwords here scramble into
// bytes that a line or a key=value file keeps as they are.
std::string ScrambledEsc(const std::string &plain)
{
    char out[512] = {};
    EXPECT_EQ(QORVStrCrypt(plain.c_str(), out, sizeof(out)), 0);
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_TRUE(LineKeeps(static_cast<unsigned char>(out[i]))) << plain << " scrambles into a byte no line keeps";
    }
    return fixture::EscapedBytes(std::string(out, plain.size()));
}

// A password starting with the prefix whose scrambled bytes a line keeps.
std::string Keepable(const std::string &prefix)
{
    for (char d = '0'; d <= '9'; ++d) {
        std::string plain = prefix + d;
        char out[512] = {};
        QORVStrCrypt(plain.c_str(), out, sizeof(out));
        bool ok = true;
        for (size_t i = 0; i < plain.size(); ++i) {
            ok = ok && LineKeeps(static_cast<unsigned char>(out[i]));
        }
        if (ok) {
            return plain;
        }
    }
    ADD_FAILURE() << "no password with the prefix " << prefix << " scrambles into bytes a line keeps";
    return prefix;
}

// Base64 of the scrambled bytes and their terminating NUL, as an older
// encoder stored them.
std::string WithNul(const std::string &plain)
{
    char out[512] = {};
    EXPECT_EQ(QORVStrCrypt(plain.c_str(), out, sizeof(out)), 0);
    const char *sz = SzBase64EncodeOneLineBin(out, static_cast<int>(plain.size()) + 1);
    EXPECT_NE(sz, nullptr);
    std::string encoded = sz ? sz : "";
    EXPECT_NE(encoded, StoredPassword(plain)) << "the NUL must show in the encoding";
    return encoded;
}

// Every form of the passwords, for the log check.
std::vector<std::string> Forms(const std::vector<std::string> &plains)
{
    std::vector<std::string> forms;
    for (const std::string &p : plains) {
        forms.push_back(p);
        forms.push_back(StoredPassword(p));
    }
    return forms;
}

} // namespace

TEST(StoredSecretMigrations, RsyncSecretsBecomeBase64)
{
    const std::string crypt1 = "tkUe1GK1Rr8Jc", crypt2 = "tkq0Wm3Qb1aZQ", crypt3 = "tk7Jx2uVh0c4E";
    // The file's lines with root's, bob's and carol's secrets in the forms
    // given; "legacy" has a crypt and no secret.
    auto secrets = [&](const std::string &root, const std::string &bob, const std::string &carol, bool fLegacy) {
        return "root:" + crypt1 + "|" + root + "\nbob:" + crypt2 + "|" + bob + "\n" +
               (fLegacy ? "legacy:" + crypt3 + "\n" : std::string()) + "carol:" + crypt3 + "|" + carol + "\n";
    };
    fixture::CheckMigrationCases({
        {.name = "raw scrambled secrets are encoded, Base64 kept, a line without a bar kept",
         .build = 552,
         .old = "@@ file /etc/rsyncd.secrets 0600 esc\n" +
                secrets(ScrambledEsc("rsyncpw1"), StoredPassword("secret42"), ScrambledEsc("pw"), true),
         .expected = "@@ file /etc/rsyncd.secrets 0640 0:25\n" +
                     secrets(StoredPassword("rsyncpw1"), StoredPassword("secret42"), StoredPassword("pw"), true),
         .logged = {"UpdateRsyncdSecrets, err=0", "UpdateRsyncSecrets", "UpdateNetBkp"},
         .notLogged = Forms({"rsyncpw1", "secret42", "pw"})},
        {.name = "no secrets file: the row fails",
         .build = 552,
         .old = "@@ absent /etc/rsyncd.secrets\n",
         .exitCode = 255,
         .logged = {"fail to open [/etc/rsyncd.secrets]!", "UpdateRsyncdSecrets, err=-1",
                    "Open rsyncd.secrets Fail!!!"}},
        {.name = "the network-backup row re-encodes the first line only, byte for byte elsewhere",
         .build = 1237,
         .old = "@@ file /etc/rsyncd.secrets 0640 0:25 esc\n" +
                secrets(WithNul("rsyncpw1"), WithNul("secret42"), ScrambledEsc("pw"), false),
         .expected = "@@ file /etc/rsyncd.secrets 0640 0:25 esc\n" +
                     secrets(StoredPassword("rsyncpw1"), WithNul("secret42"), ScrambledEsc("pw"), false),
         .logged = {"UpdateRsyncSecrets"},
         .notLogged = Forms({"rsyncpw1", "secret42", "pw"})},
        {.name = "a first line without a bar is a format error, nothing changes",
         .build = 1237,
         .old = "@@ file /etc/rsyncd.secrets 0640 0:25\nroot:" + crypt1 + "\n",
         .logged = {"/etc/rsyncd.secrets format error!", "UpdateNetBkp"}},
    });
    for (const char *sz : {"rsyncpw1", "secret42", "pw"}) {
        EXPECT_EQ(Plain(StoredPassword(sz)), sz);
    }
}

TEST(StoredSecretMigrations, DatabasePassword)
{
    fixture::CheckMigrationCases({
        {.name = "a stored database password is left as it reads",
         .build = 1237,
         .old = "@@ file /etc/mysql.pass 0600\npassword=" + StoredPassword("dbpass") + "\n",
         .logged = {"UpdateMySQLPass, err=0"},
         .notLogged = Forms({"dbpass"})},
        {.name = "no database password file", .build = 1237, .logged = {"Not found /etc/mysql.pass", "UpdateNetBkp"}},
        {.name = "an empty database password is reported, the row still succeeds",
         .build = 1237,
         .old = "@@ file /etc/mysql.pass 0600\npassword=\"\"\n",
         .logged = {"Get empty pass word!!", "UpdateMySQLPass, err=-1"}},
    });
}

TEST(StoredSecretMigrations, ScrambledKeysOfSectionFilesAreEncoded)
{
    const std::string m1 = Keepable("nfspass"), m3 = Keepable("mnt");
    fixture::CheckMigrationCases({
        {.name = "directory browser, cloud printer and every mount",
         .build = 1918,
         .old = "@@ file /usr/qorv/etc/private/ldapbrowser.conf 0600 esc\n[root]\nbindpw=" + ScrambledEsc("ldappw") +
                "\n"
                "@@ file /usr/qorv/etc/printer.conf esc\n[Google Cloud Print]\ngoogle pass=" +
                ScrambledEsc("gcppw") +
                "\n"
                "@@ file /usr/qorv/etc/mount.conf 0600 esc\n[m1]\npassword=" +
                ScrambledEsc(m1) + "\n[m2]\npassword=" + StoredPassword("mountpw2") +
                "\n[m3]\npassword=" + ScrambledEsc(m3) + "\n",
         .expected = "@@ file /usr/qorv/etc/private/ldapbrowser.conf 0600\n[root]\nbindpw=" + StoredPassword("ldappw") +
                     "\n"
                     // Left readable by all (0644), the printer file is
                     // private once its password is written.
                     "@@ file /usr/qorv/etc/printer.conf 0600\n[Google Cloud Print]\ngoogle pass=" +
                     StoredPassword("gcppw") +
                     "\n"
                     "@@ file /usr/qorv/etc/mount.conf 0600\n[m1]\npassword=" +
                     StoredPassword(m1) + "\n[m2]\npassword=" + StoredPassword("mountpw2") +
                     "\n[m3]\npassword=" + StoredPassword(m3) + "\n",
         .notLogged = Forms({"ldappw", "gcppw", m1, "mountpw2", m3})},
        {.name = "a printer file without the cloud section and no other files",
         .build = 1918,
         .old = "@@ file /usr/qorv/etc/printer.conf\n[USB Printer]\nname=lp0\n"},
    });
}

TEST(StoredSecretMigrations, NotificationPasswordsAreStored)
{
    fixture::CheckMigrationCases({
        {.name = "the clear mail password moves to its stored key",
         .build = 2178,
         .old = "@@ keys /etc/qorvinfo.conf\neventpass=\"mailpw\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\n-eventpass\neventpasscrypted=\"" + StoredPassword("mailpw") + "\"\n",
         .notLogged = Forms({"mailpw"})},
        {.name = "an empty mail password is stored empty",
         .build = 2178,
         .old = "@@ keys /etc/qorvinfo.conf\neventpass=\"\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\n-eventpass\neventpasscrypted=\"\"\n"},
        {.name = "stored mail and SMS passwords stay readable",
         .build = 2205,
         .old = "@@ keys /etc/qorvinfo.conf\neventpasscrypted=\"" + StoredPassword("mailpw") +
                "\"\n"
                "@@ file /usr/qorv/etc/qorvsms.conf 0600\n[qorvsms]\nprovider=\"clickatell\"\nuser=\"me\"\n"
                "passwd=\"" +
                StoredPassword("smspw") + "\"\n",
         .notLogged = Forms({"mailpw", "smspw"})},
        {.name = "a stored mail password that is not Base64 fails the row and stays",
         .build = 2205,
         .old = "@@ keys /etc/qorvinfo.conf\neventpasscrypted=\"not base64!\"\n",
         .exitCode = 255,
         .logged = {"QORVEncodingBase64Decode failed"},
         .notLogged = {"not base64!"}},
    });
}
