// The account files of an appliance (tests/support/fixture_accounts.cpp):
// "/etc/passwd", "/etc/shadow", "/etc/qorvuser.conf", the Samba password
// file and "/etc/qorvappprivilege.conf", the user database read back with
// the Berkeley DB utilities, and Samba's smbpasswd as the peer that writes
// LM and NT hashes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fixture
{

// The content of each account file ("" writes an empty file).
struct AccountFiles {
    std::string passwd;
    std::string shadow;
    std::string userConf;     // "/etc/qorvuser.conf"
    std::string smbpasswd;    // "/usr/qorv/etc/private/smbpasswd"
    std::string appPrivilege; // "/etc/qorvappprivilege.conf"
};

// A small unit: root and a few system accounts, admin (1024), guest (1025),
// alice (1026, with a mail address, a privilege list and a description
// holding ':' and ';' in its stored form) and bob (1027, privilege bits 1);
// "#CURRENT_UID" 1027.
AccountFiles DefaultAccountFiles();
// Writes the five files (shadow and Samba file 0600) and removes any user
// database under "/tmp", so the next open builds it from these files.
void LayOutAccounts(const AccountFiles &files);
// The five files as they are now, in the order of AccountFiles.
AccountFiles ReadAccountFiles();

// The records of one part of the live user database (".name.2668", ...)
// as db5.3_dump reads the file: keys as stored (with their NUL where they
// have one), values unscrambled; in the file's order.
std::vector<std::pair<std::string, std::string>> UserDbRecords(const std::string &suffix);
// The text of a key stored with its NUL: "ALICE" -> "ALICE\0".
std::string Key(const std::string &text);

// The LM and NT fields that Samba's smbpasswd writes for a password, run
// with its own configuration (smbpasswd passdb, lanman auth on, the given
// DOS code page) for the account "root".
std::pair<std::string, std::string> SmbpasswdHashes(const std::string &password,
                                                    const std::string &dosCharset = "CP1252");

} // namespace fixture
