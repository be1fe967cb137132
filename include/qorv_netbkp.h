// Network backup: the appliance as the destination of other machines'
// backups through its rsync daemon. Whether the service is switched on, and
// stopping or starting its daemons.
#pragma once

// Actions of QORVNetBkpService.
enum : int {
    QORV_NETBKP_STOP = 1,
    QORV_NETBKP_START = 2,
};

// 1 when "runnetbkp" of "/etc/qorvinfo.conf" is "yes" (any case), read under
// the info lock (shared, 3 seconds); 0 otherwise, also when the lock or the
// key cannot be had.
int QORVNetBkpIsEnabled();
// Stops or starts the rsync and network-backup daemons, then, on a model
// with SSH, restarts (on stop) or starts the SSH daemon. 0, or -1 (0x0D00
// for another action, 0x0A00 when "supportssh" cannot be read).
int QORVNetBkpService(int action);

// Accounts of the rsync daemon: the account list "auth users = " of
// "/etc/rsyncd.conf" and the lines "<name>:<secret>" of
// "/etc/rsyncd.secrets". The appliance user "admin" is the account "root".
#define QORV_NETBKP_CONF_FILE "/etc/rsyncd.conf"
#define QORV_NETBKP_SECRETS_FILE "/etc/rsyncd.secrets"
// Key of "/etc/qorvinfo.conf" holding the salt of QORVNetBkpCryptPass; the
// DES crypt uses its first two characters. Stored secrets stay valid only
// while it is unchanged.
#define QORV_NETBKP_SALT_KEY "netbkp_salt"
#define QORV_NETBKP_SALT_DEFAULT "tkaw"

// Operations of QORVNetBackupSetServerPasswd.
enum : int {
    QORV_NETBKP_ACCOUNT_ADD = 1,    // szNewRsyncName with secret
    QORV_NETBKP_ACCOUNT_RENAME = 2, // szOldName becomes szNewRsyncName with secret
    QORV_NETBKP_ACCOUNT_REMOVE = 3, // szOldName
};

// Adds, renames or removes one account in both files; with "use_rsyncd_conf"
// "yes" the rsync daemon is stopped around the change and started again
// afterwards, also when the change fails. 0 or -1 (0x0D00 for a name
// that is empty or holds ",", ":", a blank or a control character, or a
// secret holding a control character: nothing is written).
int QORVNetBackupSetServerPasswd(const char *szOldName, const char *szNewRsyncName, const char *szSecret, int op);
// The DES crypt of szPassword under the salt setting, cut to cbOut - 1
// characters into the zero-filled szOut. 0, or -1.
int QORVNetBkpCryptPass(const char *szPassword, char *szOut, int cbOut);
// The stored secret of account szName, cut to cbOut - 1 characters. 0 or -1.
int QORVNetBackupGetServerPasswd(const char *szName, char *szOut, int cbOut);
// 1 for "root", "admin" and "rsync" in any case, else 0.
int QORVNetBkpIsReservedName(const char *szName);
// Removes the secrets line of account szName; no such line is success. 0 or -1.
int NetBackupDelSecret(const char *szName);
