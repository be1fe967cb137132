// Windows domain membership: joining an Active Directory domain (with an
// NT4-style join as the fallback) or returning to a workgroup, and noting
// the result in the info file.
#pragma once

#include <cstdint>

#define QORV_WINLOCK_STATE_FILE "/var/log/winlock.state"
#define QORV_KRB5_CONF_FILE "/etc/krb5.conf"
#define QORV_SMB_ADS_FILE "/usr/qorv/etc/smb.ads"

// The request of a join (mode 1, or another non-zero mode that starts no
// background refresh) or of a return to a workgroup (mode 0). The join fills
// the controller list.
struct QORVWINJOIN {
    int32_t iMode;
    int32_t blNoRestart;  // neither stop the SMB service for a workgroup nor start it at the end
    const char *szName;   // domain (NetBIOS or DNS form) or workgroup
    const char *szUser;   // join account (may be empty)
    const char *szPasswd; // its password (may be empty)
    char szServer[128];   // password servers "host[:port],...", "*" asks for discovery
    char szDCList[8196];  // the domain's LDAP servers, comma-joined
    char szRealm[256];    // empty: discovered
    char szNetBios[128];  // empty: discovered
};
typedef QORVWINJOIN *PQORVWINJOIN;

// Joins the domain or returns to the workgroup the request names; the
// private domain files, smb.conf, "/etc/krb5.conf" and "/etc/nsswitch.conf"
// are put back when it fails. Progress in "/var/log/winlock.state". 0 or -1.
int QORVWinJoin1(PQORVWINJOIN pJoin);
// Sets "domainjoined" of the info file ("yes" also writes the domain's
// administrator groups into smb.conf). 0 or -1.
int QORVWinDomainJoinedSet(int blJoined);
