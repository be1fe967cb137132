// The account files, the user database read back by the Berkeley DB
// utilities, and smbpasswd as the peer of the LM and NT hashes.
#include "fixture_accounts.h"

#include <dirent.h>
#include <unistd.h>

#include <stdexcept>

#include "bdb_helpers.h"
#include "fixture.h"

namespace fixture
{

// Eight users are in passwd and shadow has a line for each, while user.conf covers only admin,
// alice and bob, and smbpasswd only admin, guest, alice and bob.
AccountFiles DefaultAccountFiles()
{
    AccountFiles f;
    f.passwd = "root:x:0:0:root:/root:/bin/ash\n"
               "daemon:x:1:1:daemon:/usr/sbin:/bin/sh\n"
               "sshd:x:1022:1022:ssh:/var/empty:/sbin/nologin\n"
               "nobody:x:1023:1023:nobody:/home:/sbin/nologin\n"
               "admin:x:1024:100:System default user:/var/services/homes/admin:/bin/sh\n"
               "guest:x:1025:100:Guest:/nonexist:/sbin/nologin\n"
               "alice:x:1026:100:Alice;, Lab ;;1:/var/services/homes/alice:/bin/sh\n"
               "bob:x:1027:100::/var/services/homes/bob:/sbin/nologin\n";
    // alice's shadow line has a minimum age of 100000 days and an expiry day of 20000, unlike the
    // others.
    f.shadow = "root:*:10933:0:99999:7:::\n"
               "daemon:*:10933:0:99999:7:::\n"
               "sshd:*:10933:0:99999:7:::\n"
               "nobody:*:10933:0:99999:7:::\n"
               "admin:$1$mP6c6Sv3$fHRwm1HvrKpabGlnWHvIG.:19000:0:99999:7:::\n"
               "guest:*:19000:0:99999:7:::\n"
               "alice:$1$Ab3De6Gh$ZcdCp7PhwvOzbgDZuoKXe/:19000:100000:99999:7::20000:\n"
               "bob:$1$Qr5Tu8Wx$3mnXAl1gUKNMdqkjSROD11:19000:0:99999:7:::\n";
    // The UID index in the first line, 1027, is bob's UID, the highest in passwd.
    f.userConf = "#$_@UID__INDEX@_$1027$\n"
                 "# record user misc, format \"user_name:user_privilege:user_mail\"\n"
                 "admin:0:\n"
                 "alice:0:alice@example.com\n"
                 "bob:1:\n";
    // Fields are name, UID, LM hash, NT hash, account flags and last change time; guest carries
    // "NO PASSWORD" in both hash fields.
    f.smbpasswd =
        "admin:1024:XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX:31D6CFE0D16AE931B73C59D7E0C089C0:[U          ]:LCT-5F000000:\n"
        "guest:1025:NO PASSWORDXXXXXXXXXXXXXXXXXXXXX:NO PASSWORDXXXXXXXXXXXXXXXXXXXXX:[U          ]:LCT-5F000000:\n"
        "alice:1026:E52CAC67419A9A224A3B108F3FA6CB6D:8846F7EAEE8FB117AD06BDD830B7586C:[U          ]:LCT-5F000000:\n"
        "bob:1027:AAD3B435B51404EEAAD3B435B51404EE:31D6CFE0D16AE931B73C59D7E0C089C0:[U          ]:LCT-5F000000:\n";
    // The user name is upper case here, unlike in passwd.
    f.appPrivilege = "ALICE:QORV.FTP:QORV.WebDav\n";
    return f;
}

void LayOutAccounts(const AccountFiles &files)
{
    // The two files holding password hashes, shadow and smbpasswd, get mode 0600; the rest get
    // 0644.
    WriteFile("/etc/passwd", files.passwd, 0644);
    WriteFile("/etc/shadow", files.shadow, 0600);
    WriteFile("/etc/qorvuser.conf", files.userConf, 0644);
    WriteFile("/usr/qorv/etc/private/smbpasswd", files.smbpasswd, 0600);
    WriteFile("/etc/qorvappprivilege.conf", files.appPrivilege, 0644);
    // Deletes every "/tmp/.db.user*" file (rfind at position 0 is a prefix test), so a database
    // built by an earlier layout is not read back; if /tmp cannot be opened this step is skipped
    // quietly.
    if (DIR *pDir = opendir("/tmp")) {
        while (dirent *pEntry = readdir(pDir)) {
            std::string name = pEntry->d_name;
            if (name.rfind(".db.user", 0) == 0) {
                unlink(("/tmp/" + name).c_str());
            }
        }
        closedir(pDir);
    }
}

// Reads back the same five paths LayOutAccounts writes, so a test can compare each field with what
// it laid out.
AccountFiles ReadAccountFiles()
{
    AccountFiles f;
    f.passwd = ReadFile("/etc/passwd");
    f.shadow = ReadFile("/etc/shadow");
    f.userConf = ReadFile("/etc/qorvuser.conf");
    f.smbpasswd = ReadFile("/usr/qorv/etc/private/smbpasswd");
    f.appPrivilege = ReadFile("/etc/qorvappprivilege.conf");
    return f;
}

std::vector<std::pair<std::string, std::string>> UserDbRecords(const std::string &suffix)
{
    // Values pass through bdbtest::Scrambled; keys are returned untouched.
    bdbtest::Records records = bdbtest::Dump("/tmp/.db.user" + suffix);
    for (auto &record : records) {
        record.second = bdbtest::Scrambled(record.second);
    }
    return records;
}

// Key("alice") is the six bytes of alice plus a NUL; std::string(1, '\0') is needed because
// appending a "\0" literal would append nothing.
std::string Key(const std::string &text)
{
    return text + std::string(1, '\0');
}

std::pair<std::string, std::string> SmbpasswdHashes(const std::string &password, const std::string &dosCharset)
{
    // Removing the tree first leaves the peer's smbpasswd holding only root's line, which the
    // parse below relies on.
    const std::string dir = "/run/smbpeer";
    RemoveTree(dir);
    MakeDirs(dir + "/private");
    MakeDirs(dir + "/lock");
    MakeDirs(dir + "/state");
    MakeDirs(dir + "/cache");
    // Every directory Samba writes to is kept under the peer tree, and lanman auth = yes lets
    // smbpasswd store an LM hash as well as the NT one.
    WriteFile(dir + "/smb.conf", "[global]\n"
                                 "passdb backend = smbpasswd:" +
                                     dir +
                                     "/private/smbpasswd\n"
                                     "private dir = " +
                                     dir +
                                     "/private\n"
                                     "lock directory = " +
                                     dir +
                                     "/lock\n"
                                     "state directory = " +
                                     dir +
                                     "/state\n"
                                     "cache directory = " +
                                     dir +
                                     "/cache\n"
                                     "lanman auth = yes\n"
                                     "ntlm auth = yes\n"
                                     "unix charset = UTF-8\n"
                                     "dos charset = " +
                                     dosCharset + "\n");
    // -s makes smbpasswd read the new password and its confirmation from standard input, hence the
    // password is sent twice.
    RunResult r = Run({"smbpasswd", "-c", dir + "/smb.conf", "-a", "-s", "root"}, password + "\n" + password + "\n");
    if (r.exitCode != 0) {
        throw std::runtime_error("smbpasswd failed: " + r.out + r.err);
    }
    std::string line = ReadFile(dir + "/private/smbpasswd");
    // root:0:LM:NT:[U          ]:LCT-...:
    size_t p1 = line.find(':');
    size_t p2 = line.find(':', p1 + 1);
    size_t p3 = line.find(':', p2 + 1);
    size_t p4 = line.find(':', p3 + 1);
    // In "root:0:<LM>:<NT>:", p2 is 6, so LM starts at 7; with 32-digit hashes p3 is 39 and NT is
    // substr(40, 32).
    return {line.substr(p2 + 1, p3 - p2 - 1), line.substr(p3 + 1, p4 - p3 - 1)};
}

} // namespace fixture
