// Joins a Windows domain or returns to a workgroup. The files a join
// changes are copied aside first and put back when any later step fails,
// so a failed join leaves the system as it was; Kerberos's configuration
// and the name-service switch are among them, since a half-joined system
// that still asks winbind for every user is worse than no join at all.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../qorv_domain_tools_int.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qlib_utf8.h"
#include "qorv_domainlist.h"
#include "qorv_net.h"
#include "qorv_win.h"
#include "qorv_winjoin.h"
#include "qorv_winjoin_int.h"

namespace
{

// The function name written with each state into the state file and used as the prefix of the log
// lines.
constexpr const char *kJoin = "QORVWinJoin1";

// One file a join may change, paired with the path its copy is kept under.
struct Backup {
    const char *szFile;
    const char *szBackup;
};
// smb.conf first: it is always copied; the rest only when present, and a
// file without a copy is removed on restore (the join created it).
constexpr Backup kBackups[] = {
    {QORV_SMB_CONF_FILE, QORV_SMB_CONF_BAK},
    {QORV_WORKGROUP_FILE, QORV_WORKGROUP_FILE ".bak"},
    {QORV_DOMAIN_USER_LIST, QORV_DOMAIN_USER_LIST ".bak"},
    {QORV_DOMAIN_GROUP_LIST, QORV_DOMAIN_GROUP_LIST ".bak"},
    {QORV_PRIVATE_DIR "domain_group_member", QORV_PRIVATE_DIR "domain_group_member.bak"},
    {QORV_KRB5_CONF_FILE, QORV_KRB5_CONF_FILE ".bak"},
    {QORV_NSSWITCH_FILE, QORV_NSSWITCH_FILE ".bak"},
};

// lstat() checks the name itself, so a dangling symbolic link still counts as present.
bool Exists(const char *szPath)
{
    struct stat st {
    };
    return lstat(szPath, &st) == 0;
}

// Records the state text for the request and returns -1, so a failing step can return its result
// directly.
int Fail(const char *szState)
{
    WINIState1Set(kJoin, szState);
    return -1;
}

bool BackUp()
{
    // Old copies go first: a copy left over from an earlier run would otherwise be taken for this
    // run's copy on restore, and put back in place of a file this run should remove.
    for (const Backup &b : kBackups) {
        unlink(b.szBackup);
    }
    bool first = true;
    for (const Backup &b : kBackups) {
        // The first entry is copied even when missing, so a missing smb.conf makes cp fail and
        // stops the request before anything changes.
        if (first || Exists(b.szFile)) {
            int rc = QLIBCProcExec("/bin/cp", "-f", b.szFile, b.szBackup);
            if (rc != 0) {
                QLIB_LOGERR("run system [/bin/cp -f %s %s] failed! return value is [%d]\n", b.szFile, b.szBackup, rc);
                return false;
            }
        }
        first = false;
    }
    return true;
}

int Restore(bool blRestart)
{
    QLIB_LOGERR("%s(%d), Restore", kJoin, __LINE__);
    bool first = true;
    // Each copy is renamed back over its file. A file with no copy, other than smb.conf, is
    // removed. A failed rename is only logged and the rest are still restored.
    for (const Backup &b : kBackups) {
        if (Exists(b.szBackup)) {
            if (rename(b.szBackup, b.szFile) != 0) {
                QLIB_LOGERR("restore %s failed (%m)", b.szFile);
            }
        } else if (!first) {
            unlink(b.szFile);
        }
        first = false;
    }
    if (blRestart) {
        WINISambaStartStop(1);
    }
    // Always -1, so every failure path can return Restore() itself.
    return -1;
}

// A detached process: 0 in it, 1 in the caller, -1 when it cannot be
// made. The middle process ends at once and is collected here, so nothing
// is left for the caller to wait for.
int Detach()
{
    struct sigaction dfl {
    }, old{};
    // SIGCHLD is set to the default so that waitpid() below can collect the middle process even
    // when the caller ignores SIGCHLD.
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGCHLD, &dfl, &old);
    pid_t pid = fork();
    if (pid < 0) {
        sigaction(SIGCHLD, &old, nullptr);
        return -1;
    }
    if (pid == 0) {
        setsid();
        pid_t inner = QLIBCProcFork();
        if (inner != 0) {
            // The middle process exits with 1 when the inner fork fails, which the caller sees as
            // -1.
            _exit(inner < 0 ? 1 : 0);
        }
        QLIBCFileLockCloseAll();
        sigaction(SIGCHLD, &old, nullptr);
        return 0;
    }
    int status = 0;
    // Retried only on EINTR; any other waitpid() failure leaves status 0.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGCHLD, &old, nullptr);
    // 1 only when the middle process exited with status 0, that is, when the inner process was
    // made.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : -1;
}

void StartDcTest(const WinJoinCopy &join)
{
    // Only the detached process runs the tool and exits. The caller goes on at once with the
    // restore.
    if (Detach() == 0) {
        accounts::ToolRun run;
        run.argv = {QORV_DCTEST_TOOL, join.netbios, join.realm};
        accounts::RunTool(&run);
        _exit(0);
    }
}

// The domain's users and groups are fetched again once winbind runs; the
// databases take them from the new lists.
void StartRefresh()
{
    int rc = Detach();
    if (rc < 0) {
        QLIB_LOGERR("fork process to get domain user/group info fail");
        return;
    }
    if (rc > 0) {
        return;
    }
    // Waits at most 5 one-second steps for winbindd; when it never shows (i == 5) the rebuilds
    // still run.
    int i = 0;
    for (; i < 5; i++) {
        if (QLIBCProcIsProcAlive("winbindd") == 1) {
            break;
        }
        sleep(1);
    }
    if (i == 5) {
        QLIB_LOGERR("waitting winbindd start error");
    }
    QORVGroupDBDomainRebuild(1);
    QORVUserDBDomainRebuild(1);
    QLIB_LOGERR("backup tdb");
    QLIBCProcExec("/usr/qorv/etc/rc.d/S80samba.sh", "bkptdb");
    _exit(0);
}

bool Upper(const char *szText, size_t cbMax, std::string *pOut)
{
    // The result is cut at its first NUL byte. A negative result from the conversion means failure
    // and leaves pOut as it was.
    std::string buf(cbMax, '\0');
    int n = QLIBCUnicodeUTF8StrUpper(szText, buf.data(), static_cast<int>(cbMax));
    if (n < 0) {
        QLIB_LOGERR("%s(%d) QLIBCUnicodeUTF8StrUpper error:%x\n", kJoin, __LINE__, QLIBCErrGet());
        return false;
    }
    pOut->assign(buf.c_str());
    return true;
}

// The caller's texts go into smb.conf, "smb.ads" and "/etc/krb5.conf".
bool PlainRequest(const WinJoinCopy &join)
{
    // Only the names are checked; user and password are passed on as given.
    for (const std::string *p : {&join.name, &join.server, &join.realm, &join.netbios}) {
        if (!accounts::PlainName(*p)) {
            return false;
        }
    }
    return true;
}

int DomainJoin(WinJoinCopy *pJoin, PQORVWINJOIN pReq)
{
    WinJoinCopy &join = *pJoin;
    QLIB_LOGERR("specify domain name=%s", join.name.c_str());
    // A name without a dot stands for the NetBIOS name when none was given: "CORP" sets netbios to
    // "CORP", while "CORP.EXAMPLE" leaves it empty.
    if (join.name.find('.') == std::string::npos && join.netbios.empty()) {
        join.netbios = join.name;
    }
    QLIB_LOGERR("Use ads join");
    bool blAds = WINIAdsJoin(&join) == 0;
    // The list came through a buffer of this size: it always fits.
    (void)snprintf(pReq->szDCList, sizeof(pReq->szDCList), "%s", join.dcList.c_str());
    // The RPC join is tried only after the ADS join failed.
    bool ok = blAds || WININt4Join(&join) == 0;
    if (ok) {
        char szDC[1024] = {};
        int rc = blAds ? QORVWinDomainInfoCachedDCGet("ads:dc_name", "ads:mtime", szDC, sizeof(szDC))
                       : QORVWinDomainInfoCachedDCGet("rpc:desthost", "rpc:mtime", szDC, sizeof(szDC));
        // The cached controller of the method that succeeded is checked on 445/tcp with a 5-second
        // limit. A cache miss or empty name skips the check.
        if (rc == 1 && szDC[0] && !QORVNetIsConnected(szDC, 445, 5)) {
            QLIB_LOGERR("445/tcp for DC [%s] is unreachable. Please check your network or firewall settings.", szDC);
            WINIState1Set(kJoin, "445/tcp is unreachable for DC. Please check the network and firewall settings.");
            ok = false;
        }
    }
    if (!ok) {
        StartDcTest(join);
        // The service has not been stopped yet, so the files are restored without restarting it.
        return Restore(false);
    }
    if (WINISambaStartStop(0) != 1) {
        QLIB_LOGERR("%s(%d) stop samba service failed\n", kJoin, __LINE__);
        WINIState1Set(kJoin, "Error System.");
        return Restore(false);
    }
    sleep(1);
    if (WINIWinbindNssSet(1) != 0) {
        QLIB_LOGERR("%s(%d) modify nsswitch failed\n", kJoin, __LINE__);
        WINIState1Set(kJoin, "Error System.");
        // The service is stopped by now, so the restore starts it again.
        return Restore(true);
    }
    return 0;
}

int WorkgroupChange(const WinJoinCopy &join)
{
    // Any of these characters rejects the name before anything is stopped or changed.
    if (join.name.find_first_of(";=\"><*+:\\|?,[]/") != std::string::npos) {
        QLIB_LOGERR("%s(%d) bad parameters\n", kJoin, __LINE__);
        return Fail("Invalid workgroup name.");
    }
    if (!join.blNoRestart && WINISambaStartStop(0) != 1) {
        QLIB_LOGERR("%s(%d) win network error:%x", kJoin, __LINE__, QLIBCErrGet());
        return Fail("Error System.");
    }
    if (WINIWinbindNssSet(0) != 0) {
        QLIB_LOGERR("%s(%d) modify nsswitch failed", kJoin, __LINE__);
        WINIState1Set(kJoin, "Error System.");
        return Restore(true);
    }
    // Rewrites [global] for a workgroup, with neither ADS nor signing.
    if (ErrWINISmbConfModify1(join, 0, 0) != 0) {
        QLIB_LOGERR("%s(%d) modify smb failed:%x", kJoin, __LINE__, QLIBCErrGet());
        WINIState1Set(kJoin, "Error System.");
        return Restore(true);
    }
    return 0;
}

} // namespace

int QORVWinJoin1(PQORVWINJOIN pJoin)
{
    WINIState1Set(kJoin, "start");
    // Every check before BackUp() fails without touching any file, so these paths need no restore.
    if (!pJoin) {
        QLIB_LOGERR("%s(%d) bad parameters", kJoin, __LINE__);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return Fail("Error System.");
    }
    if (!pJoin->szName || !pJoin->szUser || !pJoin->szPasswd) {
        QLIB_LOGERR("%s(%d) bad parameters: name, user or password missing", kJoin, __LINE__);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return Fail("Error System.");
    }
    WinJoinCopy join;
    join.iMode = pJoin->iMode;
    join.blNoRestart = pJoin->blNoRestart;
    join.user = pJoin->szUser;
    join.password = pJoin->szPasswd;
    if (!Upper(pJoin->szName, 1024, &join.name)) {
        return Fail("Error System.");
    }
    // The fixed fields may fill their arrays without a NUL, hence strnlen(). A failed upper-casing
    // keeps the text as given, while a failed name fails the request.
    std::string realm(pJoin->szRealm, strnlen(pJoin->szRealm, sizeof(pJoin->szRealm)));
    std::string netbios(pJoin->szNetBios, strnlen(pJoin->szNetBios, sizeof(pJoin->szNetBios)));
    if (!Upper(realm.c_str(), sizeof(pJoin->szRealm), &join.realm)) {
        join.realm = realm;
    }
    if (!Upper(netbios.c_str(), sizeof(pJoin->szNetBios), &join.netbios)) {
        join.netbios = netbios;
    }
    // At most 127 characters of the server list are kept.
    join.server.assign(pJoin->szServer, strnlen(pJoin->szServer, 127));
    if (!PlainRequest(join)) {
        QLIB_LOGERR("%s(%d) bad parameters: not a plain domain name", kJoin, __LINE__);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return Fail("Error System.");
    }
    if (!BackUp()) {
        QLIB_LOGERR("%s(%d) backup files failed\n", kJoin, __LINE__);
        return Fail("Error System.");
    }
    // Mode 0 returns to a workgroup; any other mode joins a domain. Each path records its own
    // state and restores on failure, so only -1 is passed on here.
    int ret = join.iMode == 0 ? WorkgroupChange(join) : DomainJoin(&join, pJoin);
    if (ret != 0) {
        return -1;
    }
    if (!join.blNoRestart && WINISambaStartStop(1) != 1) {
        QLIB_LOGERR("%s(%d) QorvWinNetwork fail", kJoin, __LINE__);
        WINIState1Set(kJoin, "Error System.");
        return Restore(true);
    }
    // Only mode 1 stores the join account and starts the refresh; the result of WINISetAuthUser()
    // is not checked.
    if (join.iMode == 1) {
        WINISetAuthUser(join.name, join.user, join.password);
        StartRefresh();
    }
    unlink(QORV_CANNOT_CONNECT_DC);
    WINIState1Set(kJoin, "success");
    return 0;
}
