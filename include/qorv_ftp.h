// FTP and SFTP: the FTP server's settings from "/etc/qorvinfo.conf" and the
// SFTP settings derived from them, the chroot list of users locked into
// their home folders ("/usr/qorv/etc/ftpchroot.conf"), the IPv4 addresses
// "/etc/hosts.deny" denies, and the SFTP service.
//
// Both lists are replaced through a temporary file beside them, synced and
// renamed, so a failure leaves the old file. No lock is taken: callers
// serialise changes of the chroot list (the account code changes it with the
// users).
#pragma once

#include <cstdint>

#include "qlib_szlist.h"

#define QORV_FTP_CHROOT_FILE "/usr/qorv/etc/ftpchroot.conf"
#define QORV_HOSTS_DENY_FILE "/etc/hosts.deny"
#define QORV_HOSTS_DENY_TMP_FILE "/etc/hosts.deny.tmp"

// TLS modes of the FTP server.
enum : int32_t {
    QORV_FTP_OFF = 0,        // the server is switched off (or an unknown mode)
    QORV_FTP_PLAIN_ONLY = 1, // "nosecure"
    QORV_FTP_TLS_ONLY = 2,   // "onlysecure"
    QORV_FTP_TLS_BOTH = 3,   // "both"
};

// The FTP server's settings.
struct QORVFTPCONF {
    char szPort[8];            // control port; "21" when not set
    char szAnonymousRoot[492]; // the anonymous root folder
    int32_t blExtIP;           // report the external address in passive mode
    int32_t blFlowControl;     // transfer-rate limits on
    int32_t nMaxUploadRate;
    int32_t nMaxDownloadRate;
    int32_t blAnonymousLogin;
    int32_t blAnonymousChroot;
    int32_t nLowPort; // passive port range
    int32_t nHighPort;
    int32_t nSecureMode; // QORV_FTP_OFF ... QORV_FTP_TLS_BOTH
    int32_t blUTF8;
    int32_t nMaxConnPerIP;
    int32_t blXferLog;
    int32_t blFXP;
    int32_t blUserChroot;
};

// The SFTP settings. A record starts zeroed; the owned members are
// released with QORVSFTPConfigFree.
struct QORVSFTPCONF {
    int32_t blRun; // "runsftp"
    int32_t blUserChroot;
    int32_t blAnonymousLogin;
    int32_t blAnonymousChroot;
    int32_t blXferLog;
    int32_t nPort;             // 22 when "sftpPort" is 0 or empty
    char *szAnonymousRoot;     // owned; null when the FTP setting is empty
    PQLIBSZLIST pslChrootUser; // owned; null when not asked or not read
};

// Parts of QORVSFTPConfigGet.
enum : int {
    QORV_SFTP_CONF_SETTINGS = 1,
    QORV_SFTP_CONF_CHROOT = 2,
};

// Actions of QORVSFTPService.
enum : int {
    QORV_SFTP_RELOAD = 0,
    QORV_SFTP_START = 1,
    QORV_SFTP_STOP = 2,
    QORV_SFTP_RESTART = 3,
};

// Fills the FTP settings. 0, or -1 when a key cannot be read.
int QORVFTPConfigGet(QORVFTPCONF *pFtp);
// The idle time-out in seconds: "ftptimeout" from 1 to 7200, else 300.
int QORVFTPTimeoutGet();
// 1 when "ftp_enable_fips" is "yes", 0 when not, -1 when the settings file
// cannot be read.
int QORVFTPFipsIsEnabled();

// Fills the settings (QORV_SFTP_CONF_SETTINGS) and/or the chroot list
// (QORV_SFTP_CONF_CHROOT) of a zeroed record. 0, or -1 (the record is then
// released); a chroot list that cannot be read leaves its member null.
int QORVSFTPConfigGet(int flags, QORVSFTPCONF *pSftp);
// Releases the owned members and zeroes the record; null is allowed.
void QORVSFTPConfigFree(QORVSFTPCONF *pSftp);
// 1 when SFTP is switched on and its daemon runs ("sshd" on port 22, else
// "sftpd"), else 0.
int QORVSFTPIsRunning();
// QORV_SFTP_RELOAD, _START, _STOP or _RESTART. 0, or -1.
int QORVSFTPService(int action);

// Adds names to the chroot list; names the file already holds (in any
// case) are removed from the caller's list, so it keeps the new ones. A name
// holding a line feed is refused (0x0D00). 0, or -1.
int QORVFTPAddChrootUser(PQLIBSZLIST pslUsers);
// Removes names (any case) from the chroot list. 0, or -1.
int QORVFTPDeleteChrootUser(PQLIBSZLIST pslUsers);
// Appends the chroot list's names to the caller's list: local users sorted
// without regard to case, then, when the user-home service is on, domain
// users ("DOMAIN\user") sorted the same way. The list's count, or -1.
int QORVFTPEnumChrootUser(PQLIBSZLIST *ppslUsers);

// Appends the IPv4 addresses "/etc/hosts.deny" denies. The list's count, or -1.
int ConnSecurityDenyIPEnum(PQLIBSZLIST *ppslIPs);
// Removes the lines of "/etc/hosts.deny" that deny one of the addresses.
// The number of lines removed, or -1.
int ConnSecurityDenyIPDelete(PQLIBSZLIST pslIPs);
