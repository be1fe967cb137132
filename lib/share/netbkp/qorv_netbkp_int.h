// Helpers of the network-backup accounts: the account name mapping, the
// two steps of an account change and the secrets file's owner and mode.
#pragma once

#include <string>

// The rsync daemon knows the appliance's "admin" as "root".
std::string NetBkpAccountName(const char *szName);

// An account name the daemon's files can hold: not empty, and no ",",
// ":", blank or control character, which would split the account list or
// the secrets line, or start a line of their own.
bool NetBkpNameIsValid(const char *szName);
// A secret the secrets line can hold: no control character.
bool NetBkpSecretIsValid(const char *szSecret);

// Mode and owner every write leaves on the secrets file.
enum : unsigned {
    NETBKP_SECRETS_MODE = 0640,
    NETBKP_SECRETS_UID = 0,
    NETBKP_SECRETS_GID = 25,
};
// Gives the secrets file its mode and owner, through a descriptor that does
// not follow a link. 0 or -1.
int NetBkpSecretsOwn();

// The account list of "/etc/rsyncd.conf" for one change. 0 or -1.
int NetBackupSetAuthUser(const std::string &oldName, const std::string &newName, int op);
// The secrets line of one change. 0 or -1.
int NetBackupSetRsyncdSecrets(const char *szOldName, const char *szNewName, const char *szSecret, int op);
