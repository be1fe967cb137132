// Lists of a Windows domain's users and groups, and the caches built from
// them: here the web file manager's cached lists of the shares a domain
// user may see.
#pragma once

#define QORV_WEBFM_CACHE_DIR "/tmp/webfm"

// Removes every entry of "/tmp/webfm" whose name contains
// "webfm.domain.validshare". 0, or -1 when the folder cannot be opened
// (0x0900).
int QORVWinWebfmDomainCacheClean();

#include <cstddef>

#define QORV_DOMAIN_USER_LIST "/usr/qorv/etc/private/domain_user"
#define QORV_DOMAIN_GROUP_LIST "/usr/qorv/etc/private/domain_group"
#define QORV_DOMAIN_USER_MARKER "/tmp/domain_user.pid"
#define QORV_DOMAIN_GROUP_MARKER "/tmp/domain_group.pid"

// Error codes of the domain lookups.
enum : int {
    ERR_DOMAIN_ADDR_TOO_LONG = 0x1100, // a stored controller address is too long
    ERR_DOMAIN_NO_SID = 0xDB00,        // the domain tool named no SID
};

// Fetches the domain's user (0) or group (1) list in a background process
// through the configured password servers, the KDCs or PDC, and winbind
// last; the list file is replaced only by a fetch that succeeded. The
// caller gets 0 at once (also when a live fetch of the list runs); the
// caller itself, when it cannot fork, fetches and gets the
// fetch's result (0 or -1); a background fetch ends its process with
// _exit and never returns into the caller's code.
int QORVWinGetDomainUG(int iList);
// The stored join account ("net getauthuser"): domain, user and password,
// each into its buffer. A part the tool did not print stays untouched. 0,
// or -1 (a part does not fit, no answer, the tool cannot run).
int QORVWinGetWbinfoAuthUser(char *szDomain, size_t cbDomain, char *szUser, size_t cbUser, char *szPass, size_t cbPass);
// The lines of "/usr/qorv/etc/private/kdc_ip" joined by ',' (line feeds
// kept), cut to the buffer. 1 when it held a line, -1 otherwise.
int QORVWinIGetKDCIP(char *szBuf, size_t cbBuf);
// The address of "/usr/qorv/etc/private/pdc_ip" into 16 bytes. 1, or -1
// (0x0D00, 0x0900 missing, 0x0A00 empty, 0x1100 too long).
int QORVWinGetPDCIP(char *szIP);
// 1 when the list file is missing or its time lies more than 300 seconds
// from now (either way), or no path is given; 0 when fresh.
int QORVWinIsDomainListExpired(const char *szListPath);
// Fetches the domain user (group) list when forced or expired, then
// rebuilds the user (group) database when forced or when the list changed
// since the last build. 1 rebuilt, 0 nothing to do, -1 failure. A
// background fetch started here does its own refresh and ends there.
int QORVUserDBDomainRebuild(int fForce);
int QORVGroupDBDomainRebuild(int fForce);
// Writes the domain's administrator groups into "admin users" of [global]
// (empty unless the security mode is "ads" or "domain"), holding the share
// lock. 0 or -1.
int QORVGroupAddDomainAdminGrp();
// The domain's SID. 1 found, 0 not a domain member or SMB service off, -1
// (0x0900 tool, 0x2900 buffer, 0xDB00 none).
int QORVWinDomSidGet(char *szSID, size_t cbSID);
// The account name of a SID ("DOMAIN\name"). 0 or -1.
int QORVDomainNameGetBySid(const char *szSid, char *szName, size_t cbName);
