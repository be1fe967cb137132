// Migrations of stored secrets: rsync account secrets, the passwords and
// keys of the backup sets and of the database, the scrambled keys of the
// directory browser, the cloud printer and the remote mounts, and the mail
// and SMS notification passwords. Each old form is made here with the
// system's own scrambler; after the real updater's walk every secret reads
// back as its plain text and no log line holds any form of one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_tree.h"
#include "qlib_crypt.h"

namespace
{

void Check(const std::vector<fixture::MigrationCase> &cases)
{
    for (const fixture::MigrationCase &c : cases) {
        fixture::CheckMigrationCase(c);
    }
}

// The current stored form of a password.
std::string Stored(const std::string &plain)
{
    char out[512] = {};
    EXPECT_NE(QLIBCryptSzEncrypt(plain.c_str(), out, sizeof(out)), nullptr);
    return out;
}

// The password as stored forms read back.
std::string Plain(const std::string &stored)
{
    char out[512] = {};
    EXPECT_NE(QLIBCryptSzDecrypt(stored.c_str(), out, sizeof(out)), nullptr) << stored;
    return out;
}

// The scrambled bytes of a password, the form old releases stored without
// Base64, written for an "esc" tree. The passwords here scramble into
// bytes that a line or a key=value file keeps as they are.
std::string ScrambledEsc(const std::string &plain)
{
    char out[512] = {};
    EXPECT_EQ(QORVStrCrypt(plain.c_str(), out, sizeof(out)), 0);
    std::string esc;
    for (size_t i = 0; i < plain.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        EXPECT_TRUE(c != 0 && c != '\n' && c != '\r' && c != '"' && c != '|' && c != ' ' && c != '\t')
            << plain << " scrambles into a byte no line keeps";
        char hex[8];
        snprintf(hex, sizeof(hex), "\\x%02x", c);
        esc += hex;
    }
    return esc;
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
            unsigned char c = static_cast<unsigned char>(out[i]);
            ok = ok && c != 0 && c != '\n' && c != '\r' && c != '"' && c != '|' && c != ' ' && c != '\t';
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
    EXPECT_NE(encoded, Stored(plain)) << "the NUL must show in the encoding";
    return encoded;
}

// Every form of the passwords, for the log check.
std::vector<std::string> Forms(const std::vector<std::string> &plains)
{
    std::vector<std::string> forms;
    for (const std::string &p : plains) {
        forms.push_back(p);
        forms.push_back(Stored(p));
    }
    return forms;
}

} // namespace

TEST(StoredSecretMigrations, RsyncSecretsBecomeBase64)
{
    const std::string crypt1 = "tkUe1GK1Rr8Jc", crypt2 = "tkq0Wm3Qb1aZQ", crypt3 = "tk7Jx2uVh0c4E";
    Check({
        {.name = "raw scrambled secrets are encoded, Base64 kept, a line without a bar kept",
         .build = 552,
         .old = "@@ file /etc/rsyncd.secrets 0600 esc\n"
                "root:" +
                crypt1 + "|" + ScrambledEsc("rsyncpw1") +
                "\n"
                "bob:" +
                crypt2 + "|" + Stored("secret42") +
                "\n"
                "legacy:" +
                crypt3 +
                "\n"
                "carol:" +
                crypt3 + "|" + ScrambledEsc("pw") + "\n",
         .expected = "@@ file /etc/rsyncd.secrets 0640 0:25\n"
                     "root:" +
                     crypt1 + "|" + Stored("rsyncpw1") +
                     "\n"
                     "bob:" +
                     crypt2 + "|" + Stored("secret42") +
                     "\n"
                     "legacy:" +
                     crypt3 +
                     "\n"
                     "carol:" +
                     crypt3 + "|" + Stored("pw") + "\n",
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
         .old = "@@ file /etc/rsyncd.secrets 0640 0:25 esc\n"
                "root:" +
                crypt1 + "|" + WithNul("rsyncpw1") +
                "\n"
                "bob:" +
                crypt2 + "|" + WithNul("secret42") + "\ncarol:" + crypt3 + "|" + ScrambledEsc("pw") + "\n",
         .expected = "@@ file /etc/rsyncd.secrets 0640 0:25 esc\n"
                     "root:" +
                     crypt1 + "|" + Stored("rsyncpw1") +
                     "\n"
                     "bob:" +
                     crypt2 + "|" + WithNul("secret42") + "\ncarol:" + crypt3 + "|" + ScrambledEsc("pw") + "\n",
         .logged = {"UpdateRsyncSecrets"},
         .notLogged = Forms({"rsyncpw1", "secret42", "pw"})},
        {.name = "a first line without a bar is a format error, nothing changes",
         .build = 1237,
         .old = "@@ file /etc/rsyncd.secrets 0640 0:25\nroot:" + crypt1 + "\n",
         .logged = {"/etc/rsyncd.secrets format error!", "UpdateNetBkp"}},
    });
    for (const char *sz : {"rsyncpw1", "secret42", "pw"}) {
        EXPECT_EQ(Plain(Stored(sz)), sz);
    }
}

TEST(StoredSecretMigrations, DatabasePassword)
{
    Check({
        {.name = "a stored database password is left as it reads",
         .build = 1237,
         .old = "@@ file /etc/mysql.pass 0600\npassword=" + Stored("dbpass") + "\n",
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
    Check({
        {.name = "directory browser, cloud printer and every mount",
         .build = 1918,
         .old = "@@ file /usr/qorv/etc/private/ldapbrowser.conf 0600 esc\n[root]\nbindpw=" + ScrambledEsc("ldappw") +
                "\n"
                "@@ file /usr/qorv/etc/printer.conf esc\n[Google Cloud Print]\ngoogle pass=" +
                ScrambledEsc("gcppw") +
                "\n"
                "@@ file /usr/qorv/etc/mount.conf 0600 esc\n[m1]\npassword=" +
                ScrambledEsc(m1) + "\n[m2]\npassword=" + Stored("mountpw2") + "\n[m3]\npassword=" + ScrambledEsc(m3) +
                "\n",
         .expected = "@@ file /usr/qorv/etc/private/ldapbrowser.conf 0600\n[root]\nbindpw=" + Stored("ldappw") +
                     "\n"
                     "@@ file /usr/qorv/etc/printer.conf\n[Google Cloud Print]\ngoogle pass=" +
                     Stored("gcppw") +
                     "\n"
                     "@@ file /usr/qorv/etc/mount.conf 0600\n[m1]\npassword=" +
                     Stored(m1) + "\n[m2]\npassword=" + Stored("mountpw2") + "\n[m3]\npassword=" + Stored(m3) + "\n",
         .notLogged = Forms({"ldappw", "gcppw", m1, "mountpw2", m3})},
        {.name = "a printer file without the cloud section and no other files",
         .build = 1918,
         .old = "@@ file /usr/qorv/etc/printer.conf\n[USB Printer]\nname=lp0\n"},
    });
}

TEST(StoredSecretMigrations, NotificationPasswordsAreStored)
{
    Check({
        {.name = "the clear mail password moves to its stored key",
         .build = 2178,
         .old = "@@ keys /etc/qorvinfo.conf\neventpass=\"mailpw\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\n-eventpass\neventpasscrypted=\"" + Stored("mailpw") + "\"\n",
         .notLogged = Forms({"mailpw"})},
        {.name = "an empty mail password is stored empty",
         .build = 2178,
         .old = "@@ keys /etc/qorvinfo.conf\neventpass=\"\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\n-eventpass\neventpasscrypted=\"\"\n"},
        {.name = "stored mail and SMS passwords stay readable",
         .build = 2205,
         .old = "@@ keys /etc/qorvinfo.conf\neventpasscrypted=\"" + Stored("mailpw") +
                "\"\n"
                "@@ file /usr/qorv/etc/qorvsms.conf 0600\n[qorvsms]\nprovider=\"clickatell\"\nuser=\"me\"\n"
                "passwd=\"" +
                Stored("smspw") + "\"\n",
         .notLogged = Forms({"mailpw", "smspw"})},
        {.name = "a stored mail password that is not Base64 fails the row and stays",
         .build = 2205,
         .old = "@@ keys /etc/qorvinfo.conf\neventpasscrypted=\"not base64!\"\n",
         .exitCode = 255,
         .logged = {"QORVEncodingBase64Decode failed"},
         .notLogged = {"not base64!"}},
    });
}
