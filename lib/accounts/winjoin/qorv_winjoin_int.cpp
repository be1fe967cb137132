// The steps of a domain join. Everything a tool or the caller names is
// checked to be a plain name before the join runs (QORVWinJoin1) or before
// it is used (answers of nmblookup and "net ads info"), because each ends
// up in smb.conf, "smb.ads" or "/etc/krb5.conf".
#include "qorv_winjoin_int.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "../qorv_domain_tools_int.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_szlist.h"
#include "qorv_daemon.h"
#include "qorv_domainlist.h"
#include "qorv_win.h"

using accounts::Sink;
using accounts::ToolRun;

namespace
{

// Writes a whole file through a temporary file in its folder, synced and
// renamed over it.
bool WriteWhole(const std::string &path, const std::string &content, mode_t mode)
{
    // The process id in the name keeps two processes writing the same file apart. O_NOFOLLOW
    // refuses a symbolic link at that name, and O_TRUNC drops any leftover of an earlier run with
    // the same id.
    std::string tmp = path + ".tmp." + std::to_string(getpid());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    bool ok = true;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; a return
    // of 0 or -1 gives up.
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // fsync comes before the rename so the new content is on disk before it replaces the old file.
    // close is still called when writing failed.
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    // On any failure the temporary file is removed and the target keeps its old content.
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

// Callers treat a server list that holds '*' like an empty one when they look for the NetBIOS
// name, and as leave to retry the Kerberos login without listed KDCs.
bool HasStar(const std::string &text)
{
    return text.find('*') != std::string::npos;
}

} // namespace

// Replaces the whole state file with one line "<szFunc>=<szState>", for example
// "WINIWorkgroup=Can't get domain workgroup.", so each call overwrites the state left by the one
// before.
int WINIState1Set(const char *szFunc, const char *szState)
{
    std::string line = std::string(szFunc) + "=" + szState + "\n";
    if (!WriteWhole(QORV_WINLOCK_STATE_FILE, line, 0644)) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    return 0;
}

// Returns 1 only when the service call returned a non-negative mask with the SMB done bit set;
// otherwise it returns -1.
int WINISambaStartStop(int blStart)
{
    int mask = QLIBNetService(QORV_SRV_SMB, blStart ? QORV_SRV_START : QORV_SRV_STOP, nullptr);
    return mask >= 0 && (static_cast<uint32_t>(mask) & QORV_SRV_DONE_SMB) ? 1 : -1;
}

// Removes the keys that begin with ';' or '#' and returns how many went. It returns 0 when the key
// list cannot be allocated.
int WINITrimMarkElements(PQLIBSZHASH psh)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(1024);
    if (!psl) {
        return 0;
    }
    int nRemoved = 0;
    // The keys are copied into psl first, so removing entries from the hash does not disturb the
    // walk.
    int nKeys = QLIBCSzHashEnumKey(psh, &psl);
    for (int i = 0; i < nKeys; i++) {
        const char *szKey = QLIBCSzListGet(psl, i);
        if (szKey && (szKey[0] == ';' || szKey[0] == '#')) {
            std::string key = szKey;
            QLIBCSzHashRemoveKey(psh, key.c_str());
            nRemoved++;
        }
    }
    QLIBCSzListFree(psl);
    return nRemoved;
}

int ErrWINISmbConfModify1(const WinJoinCopy &join, int blAds, int blSign)
{
    // The exclusive SMB lock covers the whole read, change and write of [global]. Every exit after
    // this point goes through the unlock at the end.
    if (QLIBCFileLock(QLIB_LOCK_SMB | QLIB_LOCK_EXCLUSIVE, 10) != 0) {
        QLIB_LOGERR("%s(%d) lock file failed\n", "ErrWINISmbConfModify1", __LINE__);
        return -1;
    }
    int ret = -1;
    PQLIBSZHASH psh = nullptr;
    do {
        char szName[256] = {};
        int blMember = 0;
        // Only blMember is used from this query: whether the current configuration is already a
        // domain member. If the query fails, nothing is changed.
        if (WINIQuery1(szName, sizeof(szName), &blMember, nullptr) != 0) {
            break;
        }
        psh = QLIBCSzHashAlloc(1024);
        if (!psh) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            break;
        }
        if (QLIBCFileGetSection(QORV_SMB_CONF_FILE, "global", &psh) < 0) {
            QLIB_LOGERR("(%d) QLIBCFileGetSection failed [%X]!!", __LINE__, QLIBCErrGet());
            break;
        }
        WINITrimMarkElements(psh);
        bool ok = true;
        // A join (iMode not 0) sets realm and security for ADS, or "*" and "domain" for NT4.
        // Otherwise a current member is set back to security "user": its realm becomes "*" if it
        // was ads, and the password server is dropped.
        if (join.iMode != 0) {
            ok = QLIBCSzHashSetValue(&psh, "realm", blAds ? join.realm.c_str() : "*") >= 0 &&
                 QLIBCSzHashSetValue(&psh, "security", blAds ? "ads" : "domain") >= 0;
        } else if (blMember) {
            const char *szSecurity = QLIBCSzHashGetValue(psh, "security");
            if (szSecurity && strcmp(szSecurity, "ads") == 0) {
                ok = QLIBCSzHashSetValue(&psh, "realm", "*") >= 0;
            }
            ok = ok && QLIBCSzHashSetValue(&psh, "security", "user") >= 0;
            QLIBCSzHashRemoveKey(psh, "password server");
        }
        if (blSign) {
            ok = ok && QLIBCSzHashSetValue(&psh, "client ldap sasl wrapping", "sign") >= 0;
        } else {
            QLIBCSzHashRemoveKey(psh, "client ldap sasl wrapping");
        }
        // The workgroup is the caller's NetBIOS name. Without one, ADS reads the name
        // WINIWorkgroup saved, cut to 63 characters, and NT4 uses the domain name.
        std::string workgroup = join.netbios;
        if (workgroup.empty()) {
            if (blAds) {
                if (WINIReadADSWorkgroup(&workgroup, 64) != 0) {
                    break;
                }
            } else {
                workgroup = join.name;
            }
        }
        QLIB_LOGERR("%s(%d) set hash workgroup to %s", "ErrWINISmbConfModify1", __LINE__, workgroup.c_str());
        ok = ok && QLIBCSzHashSetValue(&psh, "workgroup", workgroup.c_str()) >= 0;
        if (!join.server.empty()) {
            ok = ok && QLIBCSzHashSetValue(&psh, "password server", join.server.c_str()) >= 0;
        }
        // ok gathers every hash update; a single failure skips the write, so smb.conf is never
        // written half changed.
        if (!ok) {
            break;
        }
        int nSet = QLIBCFileSetSection(QORV_SMB_CONF_FILE, "global", nullptr, psh, "\t%s=%s\n");
        if (nSet < 0) {
            QLIB_LOGERR("(%d) QLIBCFileSetSection failed [%X]!!", __LINE__, QLIBCErrGet());
            break;
        }
        // 0 means there was no [global] section to rewrite. It is only logged and still counts as
        // success.
        if (nSet == 0) {
            QLIB_LOGERR("(%d) QLIBCFileSetSection error [no glbal section]!!", __LINE__);
        }
        ret = 0;
    } while (false);
    QLIBCSzHashFree(psh);
    QLIBCFileUnlock(QLIB_LOCK_SMB);
    return ret;
}

int WINICheckAndJoinDomain(const WinJoinCopy &join, int blAds, int blSign)
{
    // Builds a separate configuration holding only the join settings and passes it to the net tool
    // with -s; smb.conf itself is changed only after the join succeeds. Example, ADS with signing:
    // "[global]\nsecurity=ads\nworkgroup=DOM\nclient ldap sasl
    // wrapping=sign\nrealm=dom.example\n".
    std::string conf = "[global]\n";
    if (blAds) {
        conf += "security=ads\nworkgroup=" + join.netbios + "\n";
        if (blSign) {
            conf += "client ldap sasl wrapping=sign\n";
        }
        conf += "realm=" + join.realm + "\n";
    } else {
        conf += "security=domain\nworkgroup=" + join.netbios + "\nrealm=*\n";
    }
    if (!join.server.empty()) {
        conf += "password server=" + join.server + "\n";
    }
    if (!WriteWhole(QORV_SMB_ADS_FILE, conf, 0600)) {
        QLIB_LOGERR("can't open smb.ads");
        WINIState1Set("WINICheckAndJoinDomain", "Error System.");
        return -1;
    }
    ToolRun run;
    // The password goes through szPassword, not argv. Standard error joins standard output in the
    // last join info file.
    run.argv = {QORV_NET_TOOL, blAds ? "ads" : "rpc", "join", "-U", join.user, "-s", QORV_SMB_ADS_FILE};
    run.szPassword = join.password.c_str();
    run.out = Sink::File;
    run.err = Sink::ToOut;
    run.outFile = QORV_LAST_JOIN_INFO;
    int rc = accounts::RunTool(&run);
    // A failed ADS join is retried once with the given server named by -S; an NT4 join gets no
    // second try.
    if (rc != 0 && blAds && !join.server.empty()) {
        run.argv.push_back("-S");
        run.argv.push_back(join.server);
        rc = accounts::RunTool(&run);
    }
    // The temporary configuration is removed whether the join worked or not.
    unlink(QORV_SMB_ADS_FILE);
    if (rc != 0) {
        WINIState1Set("WINICheckAndJoinDomain", "join domain fail");
        return -1;
    }
    QLIB_LOGERR("joined domain %s", blSign ? "with signing" : "");
    return 0;
}

// Writes the Kerberos configuration for join.realm. KDC lines appear only when blWithKdc is set
// and a server is given, and dns_lookup_kdc is false only then with blFirst 0, so a first attempt
// still lets DNS find KDCs. Returns 1 on success.
int QORVWinCreateKrb5Conf(const WinJoinCopy &join, int blWithKdc, int blFirst)
{
    // The server list is cut to 255 characters before it is split into KDC targets.
    std::string server = join.server.substr(0, 255);
    bool blKdc = blWithKdc && !server.empty();
    std::string conf = "[libdefaults]\n";
    conf += "\tdefault_realm = " + join.realm + "\n";
    conf += "\tdns_lookup_realm = true\n";
    conf += std::string("\tdns_lookup_kdc = ") + (blKdc && !blFirst ? "false" : "true") + "\n\n";
    conf += "[realms]\n\t" + join.realm + " = {\n";
    if (blKdc) {
        for (const std::string &kdc : accounts::ServerTargets(server)) {
            conf += "\t\tkdc = " + kdc + "\n";
        }
    }
    conf += "\t}\n";
    if (!WriteWhole(QORV_KRB5_CONF_FILE, conf, 0644)) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    return 1;
}

int WINIDoKrb5Login(const WinJoinCopy &join, int blWithKdc)
{
    // At most two rounds. The first has DNS KDC lookup on. A second round, with only the listed
    // KDCs, runs only when blWithKdc is set and the first round failed.
    for (int attempt = 0; attempt < 2; attempt++) {
        if (QORVWinCreateKrb5Conf(join, blWithKdc, attempt == 0) != 1) {
            QLIB_LOGERR("can't create krb5 conf");
            WINIState1Set("WINIDoKrb5Login", "Error System.");
            return -1;
        }
        ToolRun sync;
        sync.argv = {QORV_SYNCDCTIME_TOOL, join.realm};
        // The result of the clock sync is ignored; Kerberos needs close clocks, so the sync runs
        // before every kinit.
        accounts::RunTool(&sync);

        ToolRun kinit;
        kinit.argv = {QORV_KINIT_TOOL, join.user + "@" + join.realm};
        // kinit reads the password on standard input, so it is fed with a trailing newline.
        std::string input = join.password + "\n";
        kinit.pInput = &input;
        kinit.err = Sink::Capture;
        int rc = accounts::RunTool(&kinit);
        // Only a kinit that cannot be started ends the login at once; any other failure goes on to
        // the retry rule below.
        if (rc < 0 && !accounts::ToolStartable(kinit.argv[0])) {
            QLIB_LOGERR("%s fail", QORV_KINIT_TOOL);
            WINIState1Set("WINIDoKrb5Login", "Error System.");
            return -1;
        }
        // Only the first line of kinit's error output is kept; on a final failure it becomes the
        // saved state.
        std::string line = kinit.captured.substr(0, kinit.captured.find('\n'));
        // A login that ended badly without a word is no success either.
        if (line.empty() && rc == 0) {
            QLIB_LOGERR("kinit success");
            return 0;
        }
        if (attempt == 0 && blWithKdc) {
            continue;
        }
        // A failure without a message is saved as "Error System.".
        if (line.empty()) {
            line = "Error System.";
        }
        QLIB_LOGERR("kinit failed %s", line.c_str());
        WINIState1Set("WINIDoKrb5Login", line.c_str());
        return -1;
    }
    return -1;
}

// Asks each target in turn with nmblookup -A and takes the first group name found. A target that
// gives no name is skipped, but a name that is not plain ends the search with -1. The name is
// saved to the workgroup file, which WINIReadADSWorkgroup reads, and is returned in *pName.
int WINIWorkgroup(std::string *pName, const std::string &targets)
{
    for (const std::string &target : accounts::ServerTargets(targets)) {
        ToolRun run;
        run.argv = {QORV_NMBLOOKUP_TOOL, "-A", target};
        run.out = Sink::Capture;
        int rc = accounts::RunTool(&run);
        // A tool that cannot be started records "Error System." but the loop still goes on to the
        // next target.
        if (rc < 0 && !accounts::ToolStartable(run.argv[0])) {
            QLIB_LOGERR("%s(%d): %s fail", QORV_NMBLOOKUP_TOOL, __LINE__, target.c_str());
            WINIState1Set("WINIWorkgroup", "Error System.");
            continue;
        }
        std::string name;
        if (!accounts::ParseNmbGroup(run.captured, &name) || name.empty()) {
            QLIB_LOGERR("didn't find workgroup name!! check target=%s", target.c_str());
            continue;
        }
        if (!accounts::PlainName(name)) {
            QLIB_LOGERR("didn't find workgroup name!! check target=%s", target.c_str());
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            WINIState1Set("WINIWorkgroup", "Error System.");
            return -1;
        }
        if (!WriteWhole(QORV_WORKGROUP_FILE, "Workgroup: " + name + "\n", 0644)) {
            QLIB_LOGERR("%s(%d) failed to write %s", "WINIWorkgroup", __LINE__, QORV_WORKGROUP_FILE);
            WINIState1Set("WINIWorkgroup", "Error System.");
            return -1;
        }
        QLIB_LOGERR("get domain workgroup:%s", name.c_str());
        *pName = name;
        return 0;
    }
    // Reached when every target failed or the list named none.
    WINIState1Set("WINIWorkgroup", "Can't get domain workgroup.");
    return -1;
}

// Reads only the first line of the workgroup file, at most 1023 bytes, and parses it; why says
// which failure to log. The name is cut to cbBuf - 1 characters before the plain-name check, so 64
// keeps 63.
int WINIReadADSWorkgroup(std::string *pName, size_t cbBuf)
{
    FILE *fp = fopen(QORV_WORKGROUP_FILE, "re");
    if (!fp) {
        QLIB_LOGERR("can't open workgroup file (2)\n");
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    std::string content;
    char buf[1024];
    if (fgets(buf, sizeof(buf), fp)) {
        content = buf;
    }
    (void)fclose(fp);
    int why = 0;
    if (accounts::ParseWorkgroupFile(content, pName, &why) != 0) {
        if (why == 1) {
            QLIB_LOGERR("%s(%d) can't get workgroup information\n", "WINIReadADSWorkgroup", __LINE__);
        } else if (why == 2) {
            QLIB_LOGERR("%s(%d) get workgroup fail\n", "WINIReadADSWorkgroup", __LINE__);
        } else {
            QLIB_LOGERR("can't get workgroup name from file (1)\n");
            QLIB_ERR_SET(ERR_EXTERNAL);
        }
        return -1;
    }
    if (pName->size() >= cbBuf) {
        pName->resize(cbBuf - 1);
    }
    if (!accounts::PlainName(*pName)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return 0;
}

// Asks each server with "net ads info", using -w, -S and -I in that order, and stops at the first
// success. Its answer stays in the ads info file, where WINIAdsJoin reads the realm.
int WINIAdsInfoProbe(const std::string &servers)
{
    if (servers.empty()) {
        QLIB_LOGERR("Invalid parameter, empty IP list");
        return -1;
    }
    for (const std::string &server : accounts::ServerTargets(servers)) {
        for (const char *szOpt : {"-w", "-S", "-I"}) {
            ToolRun run;
            run.argv = {QORV_NET_TOOL, "ads", "info", szOpt, server};
            run.out = Sink::File;
            run.outFile = QORV_ADSINFO_FILE;
            if (accounts::RunTool(&run) == 0) {
                return 0;
            }
        }
    }
    return -1;
}

// Returns 1 when "net lookup ldap" succeeds, with the tool's answer left in the KDC IP file, and 0
// otherwise.
int QORVWinISearchLDAP(const std::string &realm)
{
    ToolRun run;
    run.argv = {QORV_NET_TOOL, "lookup", "ldap", realm};
    run.out = Sink::File;
    run.outFile = QORV_KDC_IP_FILE;
    if (accounts::RunTool(&run) == 0) {
        QLIB_LOGERR("%s(%d) net lookup ldap success.", "QORVWinISearchLDAP", __LINE__);
        return 1;
    }
    QLIB_LOGERR("lookup ldap fail,name=%s", realm.c_str());
    return 0;
}

// domain only gates the call and is not passed to the tool; the result is the tool's result.
int WINISetAuthUser(const std::string &domain, const std::string &user, const std::string &password)
{
    if (domain.empty()) {
        QLIB_LOGERR("set auth user parameter fail");
        return -1;
    }
    ToolRun run;
    run.argv = {QORV_NET_TOOL, "setauthuser", "-U", user};
    run.szPassword = password.c_str();
    return accounts::RunTool(&run);
}

// Joins first and rewrites smb.conf only after that, so a failed join leaves smb.conf as it was.
int WINIAdsJoinSetConf(const WinJoinCopy &join, int blSign)
{
    if (WINICheckAndJoinDomain(join, 1, blSign) != 0) {
        QLIB_LOGERR("check and join failed (%d) (%d)", -1, blSign);
        return -1;
    }
    if (ErrWINISmbConfModify1(join, 1, blSign) != 0) {
        QLIB_LOGERR("modify configuration failed (%d)", -1);
        WINIState1Set("WINIAdsJoinSetConf", "Error System.");
        return -1;
    }
    return 0;
}

// NT4 (rpc) join. The NetBIOS name comes from the caller, or else from nmblookup on join.server.
// Without a fixed server, a dotless domain name is used as it is, or the DC list or realm is
// asked. The names found are kept in pJoin.
int WININt4Join(WinJoinCopy *pJoin)
{
    QLIB_LOGERR("Use rpc join");
    WinJoinCopy &join = *pJoin;
    if (join.name.empty()) {
        QLIB_LOGERR("rpc join:invalid parameter");
        return -1;
    }
    if (!join.netbios.empty()) {
        QLIB_LOGERR("rpc join: use NetBios name=%s", join.netbios.c_str());
    } else if (!join.server.empty() && WINIWorkgroup(&join.netbios, join.server) == 0) {
        QLIB_LOGERR("rpc join: get domain netbios name=%s", join.netbios.c_str());
    }
    // The fallbacks run only when no name was found and no fixed server was named, that is, the
    // list is empty or holds '*'.
    if (join.netbios.empty() && (join.server.empty() || HasStar(join.server))) {
        if (join.name.find('.') == std::string::npos) {
            join.netbios = join.name;
            QLIB_LOGERR("rpc join: use NetBios name=%s", join.netbios.c_str());
        } else if (!join.dcList.empty() || !join.realm.empty()) {
            const std::string &targets = !join.dcList.empty() ? join.dcList : join.realm;
            if (WINIWorkgroup(&join.netbios, targets) == 0) {
                QLIB_LOGERR("rpc join: get domain netbios name=%s", join.netbios.c_str());
            }
        } else {
            QLIB_LOGERR("rpc join: query netbios name failed");
            return -1;
        }
    }
    // Looks up a controller for the NetBIOS name into the PDC IP file, trying "pdc" when "dc"
    // fails; the join goes ahead either way.
    ToolRun lookup;
    lookup.argv = {QORV_NET_TOOL, "lookup", "dc", join.netbios};
    lookup.out = Sink::File;
    lookup.outFile = QORV_PDC_IP_FILE;
    if (accounts::RunTool(&lookup) != 0) {
        lookup.argv[2] = "pdc";
        accounts::RunTool(&lookup);
    }
    if (WINICheckAndJoinDomain(join, 0, 0) != 0) {
        QLIB_LOGERR("%s(%d) rpc join failed\n", "WININt4Join", __LINE__);
        return -1;
    }
    if (ErrWINISmbConfModify1(join, 0, 0) != 0) {
        QLIB_LOGERR("%s(%d) modify configuration failed\n", "WININt4Join", __LINE__);
        WINIState1Set("WININt4Join", "Error System.");
        return -1;
    }
    return 0;
}

// ADS join, filling pJoin step by step: realm, controller list, NetBIOS name, Kerberos login, and
// last the join with the smb.conf update.
int WINIAdsJoin(WinJoinCopy *pJoin)
{
    WinJoinCopy &join = *pJoin;
    // Realm.
    if (!join.realm.empty()) {
        QLIB_LOGERR("ads join: use FQDN=%s", join.realm.c_str());
    } else {
        // Without a realm, "net ads info" is asked of the given servers, then of the NetBIOS name
        // with -w and -S. The realm is then read from the Realm key of the ads info file that the
        // successful call wrote.
        bool blQueried = !join.server.empty() && WINIAdsInfoProbe(join.server) == 0;
        if (!blQueried && !join.netbios.empty()) {
            for (const char *szOpt : {"-w", "-S"}) {
                ToolRun run;
                run.argv = {QORV_NET_TOOL, "ads", "info", szOpt, join.netbios};
                run.out = Sink::File;
                run.outFile = QORV_ADSINFO_FILE;
                if (accounts::RunTool(&run) == 0) {
                    blQueried = true;
                    break;
                }
            }
        }
        if (blQueried) {
            char szRealm[256] = {};
            int n = QLIBCFileGetKeyValue(QORV_ADSINFO_FILE, "Realm", szRealm, sizeof(szRealm), 0);
            if (n < 0) {
                QLIB_LOGERR("%s(%d) can't open file adsinfo, error is [%d]", "WINIAdsJoin", __LINE__, errno);
            } else if (szRealm[0] == '\0') {
                QLIB_LOGERR("get empty realm");
            } else if (!accounts::PlainName(szRealm)) {
                // The answer goes into smb.conf and krb5.conf as it stands.
                QLIB_LOGERR("get empty realm");
                QLIB_ERR_SET(ERR_BAD_PARAMETER);
            } else {
                join.realm = szRealm;
                QLIB_LOGERR("write realm = %s", join.realm.c_str());
                QLIB_LOGERR("ads join: get FQDN=%s", join.realm.c_str());
            }
        } else {
            QLIB_LOGERR("%s(%d) can't get ads realm", "WINIAdsJoin", __LINE__);
        }
        // When nothing gave a realm, a dotted domain name serves as one ("corp.example" becomes
        // the realm "corp.example"); a dotless name ends the join.
        if (join.realm.empty()) {
            if (join.name.find('.') == std::string::npos) {
                QLIB_LOGERR("%s(%d) ads get FQDN name fail", "WINIAdsJoin", __LINE__);
                return -1;
            }
            join.realm = join.name;
            QLIB_LOGERR("ads join: use FQDN=%s", join.realm.c_str());
        }
    }
    // Domain controllers.
    join.dcList.clear();
    // dcList is rebuilt on every call from an LDAP lookup of the realm. When the lookup fails it
    // stays empty, and the NetBIOS search below falls back to the realm.
    char szKdc[8196] = {};
    if (QORVWinISearchLDAP(join.realm) == 1 && QORVWinIGetKDCIP(szKdc, sizeof(szKdc)) == 1) {
        join.dcList = szKdc;
        QLIB_LOGERR("ads join: get dc ip=%s", join.dcList.c_str());
    } else {
        QLIB_LOGERR("ads join: dc ip failed");
    }
    // NetBIOS name.
    if (!join.netbios.empty()) {
        QLIB_LOGERR("ads join: use domain netbios name=%s", join.netbios.c_str());
    } else {
        if (!join.server.empty() && WINIWorkgroup(&join.netbios, join.server) == 0) {
            QLIB_LOGERR("ads join: get domain netbios name=%s", join.netbios.c_str());
        }
        // Without a fixed server, the DC list and then the realm are asked for the NetBIOS name;
        // unlike the NT4 path, failing here ends the join.
        if (join.netbios.empty() && (join.server.empty() || HasStar(join.server))) {
            bool found = !join.dcList.empty() && WINIWorkgroup(&join.netbios, join.dcList) == 0;
            if (!found) {
                found = WINIWorkgroup(&join.netbios, join.realm) == 0;
            }
            if (!found) {
                QLIB_LOGERR("ads join: query netbios name failed");
                return -1;
            }
            QLIB_LOGERR("ads join: get domain netbios name=%s", join.netbios.c_str());
        }
    }
    // Kerberos login.
    if (WINIDoKrb5Login(join, 1) != 0) {
        if (HasStar(join.server)) {
            if (WINIDoKrb5Login(join, 0) != 0) {
                QLIB_LOGERR("krb5 login without ip failed");
                return -1;
            }
        } else {
            QLIB_LOGERR("krb5 login with ip failed");
            return -1;
        }
    }
    // The join is tried first without LDAP signing. If the join or the configuration step fails,
    // it is tried once more with signing.
    if (WINIAdsJoinSetConf(join, 0) != 0 && WINIAdsJoinSetConf(join, 1) != 0) {
        return -1;
    }
    return 0;
}
