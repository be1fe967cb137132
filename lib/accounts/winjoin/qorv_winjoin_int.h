// The steps of a domain join: the working copy of the request, the state
// file, the SMB service switch, the [global] rewrite, the join tool runs,
// the Kerberos login and the NetBIOS name lookups.
#pragma once

#include <string>

#include "qlib_szhash.h"
#include "qorv_winjoin.h"

#define QORV_SMB_CONF_BAK "/usr/qorv/etc/smb.conf.bak"
#define QORV_LAST_JOIN_INFO "/usr/qorv/etc/private/last_join_info"
#define QORV_ADSINFO_FILE "/usr/qorv/etc/private/adsinfo"
#define QORV_CANNOT_CONNECT_DC "/usr/qorv/etc/private/.cannot_connect_to_dc"

// The join's own copy of the request: names upper-cased, the server list
// cut to 127 characters; the controller list goes back into the request.
struct WinJoinCopy {
    int iMode = 0;
    int blNoRestart = 0;
    std::string name, user, password, server, realm, netbios;
    std::string dcList;
};

// The state file's one line "<function>=<state>". 0 or -1 (0x0900).
int WINIState1Set(const char *szFunc, const char *szState);
// Starts (1) or stops (0) the SMB service. 1 when done, else -1.
int WINISambaStartStop(int blStart);
// Drops the keys that begin with ';' or '#'. The number dropped.
int WINITrimMarkElements(PQLIBSZHASH psh);
// Rewrites the membership keys of [global] under the share lock. 0 or -1.
int ErrWINISmbConfModify1(const WinJoinCopy &join, int blAds, int blSign);
// Writes "smb.ads" and runs the join tool. 0 or -1.
int WINICheckAndJoinDomain(const WinJoinCopy &join, int blAds, int blSign);
// Writes "/etc/krb5.conf". 1 or -1.
int QORVWinCreateKrb5Conf(const WinJoinCopy &join, int blWithKdc, int blFirst);
// Kerberos login with the join account. 0 or -1.
int WINIDoKrb5Login(const WinJoinCopy &join, int blWithKdc);
// The NetBIOS domain name of the first target that answers a node-status
// query, written to the workgroup file. 0 or -1.
int WINIWorkgroup(std::string *pName, const std::string &targets);
// The name of the workgroup file. 0 or -1.
int WINIReadADSWorkgroup(std::string *pName, size_t cbBuf);
// ADS information of the first server that answers, into "adsinfo". 0 or -1.
int WINIAdsInfoProbe(const std::string &servers);
// The realm's LDAP servers into "kdc_ip". 1 or 0.
int QORVWinISearchLDAP(const std::string &realm);
// Stores the join account for the domain tools. The tool's exit status.
int WINISetAuthUser(const std::string &domain, const std::string &user, const std::string &password);
// ADS join and configuration with or without signing. 0 or -1.
int WINIAdsJoinSetConf(const WinJoinCopy &join, int blSign);
// The RPC (NT4-style) join. 0 or -1.
int WININt4Join(WinJoinCopy *pJoin);
// The ADS join: realm, controllers, NetBIOS name, Kerberos login, join. 0,
// or -1 when the RPC join must be tried.
int WINIAdsJoin(WinJoinCopy *pJoin);
