// Windows domain and directory (LDAP) membership: the questions the rest of
// the system asks of the share configuration's [global] section, the info
// file's SMB switch, the domain tools' private files, the expiry record of
// the account databases, the directory client's configuration and the
// name-service switch.
#pragma once

#include <cstddef>

#include "qlib_bdb.h"
#include "qlib_szlist.h"

#define QORV_SMB_CONF_FILE "/usr/qorv/etc/smb.conf"
#define QORV_DOMAIN_INFO_FILE "/usr/qorv/etc/private/domain_info"
#define QORV_NSLCD_CONF_FILE "/usr/qorv/etc/nslcd.conf"
#define QORV_NSSWITCH_FILE "/etc/nsswitch.conf"
#define QORV_NSSWITCH_DEFAULT_FILE "/etc.defaults/nsswitch.conf"

// The expiry record of the domain entries of an account database's name
// part: 17 bytes, no NUL; a 4-byte time.
#define QORV_WIN_EXPIRE_TIME_KEY "#QORV@EXPIRE@TIME"
#define QORV_WIN_EXPIRE_TIME_KEY_LEN 17

// Error code: a text does not fit the caller's buffer.
enum : int { ERR_WIN_BUFFER = 0xBF00 };

// The realm ("ads") or workgroup of [global] into szBuf (cut to fit), the
// domain-member flag (security "domain" or "ads") and, when asked, the SMB
// service flag. 0, or -1 (logged).
int WINIQuery1(char *szBuf, size_t cbBuf, int *pblMember, int *pblSamba);

// 1 when the SMB service is on ("runsamba" of "/etc/qorvinfo.conf" is "yes",
// without regard to case), else 0, also when the info lock or the read
// fails; it never sets an error code of its own.
int QORVWinIsSambaEnabled();
// 1 when the share configuration's first "security" is exactly "ads", else 0.
int WINIIsSecurityADS();
// "workgroup" of [global] into szBuf (zeroed first; empty when absent). 0,
// or -1 when the file cannot be read.
int QORVWinWorkgroupGet(char *szBuf, size_t cbBuf);

// A key of the domain info file: its length plus one, 0 when absent, -1.
int QORVWinDomainInfoGet(const char *szKey, char *szValue, int cbValue);
// The cached domain controller of szServerKey: 1 when it is usable (noted
// at most 30 seconds ago under szTimeKey, or without a time), 0 when none
// is stored or it is older, -1.
int QORVWinDomainInfoCachedDCGet(const char *szServerKey, const char *szTimeKey, char *szDC, int cbDC);
// Sets a key of the domain info file ("%s=%s" lines). 0 or -1.
int QORVWinDomainInfoSet(const char *szKey, const char *szValueFmt, ...) __attribute__((format(printf, 2, 3)));

// The expiry record of a database into a new 4-byte buffer (*ppValue, the
// caller frees it). 0, or -1 (0x2000 absent).
int QORVWinBdbExpireTimeGet(PQLIBBDB pDb, void **ppValue);
// 1 when the domain entries of the database are stale (no expiry record,
// or one more than 300 seconds old), else 0 (also when it cannot be read).
int QORVWinBdbIsNeedToRebuild(PQLIBBDB pDb);

// Adds (1) or removes (0) "winbind" on the passwd, shadow and group lines
// of "/etc/nsswitch.conf". 0 or -1.
int WINIWinbindNssSet(int iMode);
// Adds (1) or removes (0) a service on a database's line of
// "/etc/nsswitch.conf" (other modes change nothing). 0 or -1.
int QORVLDAPNssSet(const char *szDatabase, const char *szService, int iMode);

// The value of the first line of a configuration file that begins with
// szKey (blanks after the key skipped; cut to cbVal). 1 found, 0 absent, -1.
int QORVLDAPInfoGetFromConf(const char *szConfFile, const char *szKey, char *szVal, size_t cbVal);
// "base" of "/usr/qorv/etc/nslcd.conf". 0, or -1 (absent or error).
int QORVLDAPBaseDNGet(char *szBaseDN, size_t cbBaseDN);
// "login_suffix", or else the domain name of the base DN. 0 or -1.
int QORVLDAPLoginSuffixGet(char *szLoginSuffix, size_t cbLoginSuffix);
// The domain name of the base DN ("dc=Example,dc=COM" gives "example.com"). 0 or -1.
int QORVLDAPDomainNameGet(char *szDomainName, size_t cbDomainName);
// The domain components of a DN joined by '.', lower-cased. 0, or -1
// (0x4000 none, 0xBF00 too long for the buffer).
int QORVLDAPDNDomainName(const char *szDN, char *szDomainName, size_t cbDomainName);
// The value of the first domain component of a DN, lower-cased. 0 or -1.
int QORVLDAPDNDomainComponentGet(const char *szDN, char *szDomainComponent, size_t cbDomainComponent);
// Appends the RDNs of a DN (split at ',', empty ones skipped) to the list.
// The number appended, or -1.
int QORVLDAPRDNListExtract(const char *szDN, PQLIBSZLIST *ppList);
// Splits an RDN at its first '=' into attribute and value (either buffer
// may be null; cut to fit). 0, or -1 (0x4000 without '=').
int QORVLDAPRDNPairExtract(const char *szRDN, char *szAttr, size_t cbAttr, char *szVal, size_t cbVal);
