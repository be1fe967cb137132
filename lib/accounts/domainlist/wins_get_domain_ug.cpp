// Fetches the domain's user or group list in a background process, one
// fetch per list at a time. The list file is replaced by rename only after
// a fetch that succeeded, so readers always see a whole list.
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../qorv_domain_tools_int.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_domainlist.h"
#include "qorv_domainlist_int.h"
#include "qorv_win.h"

namespace
{

// Both tables are indexed by iList: 0 for users, 1 for groups.
const char *const kLists[2] = {QORV_DOMAIN_USER_LIST, QORV_DOMAIN_GROUP_LIST};
const char *const kMarkers[2] = {QORV_DOMAIN_USER_MARKER, QORV_DOMAIN_GROUP_MARKER};

// The process id keeps concurrent fetches from sharing a file. The file sits beside the list, so
// "/x/users" in process 4321 gives "/x/users.tmp.4321", and the final rename stays within one
// folder.
std::string TempList(int iList)
{
    return std::string(kLists[iList]) + ".tmp." + std::to_string(static_cast<unsigned>(getpid()));
}

// Output goes to the file. A run that exits with 0 but leaves the file empty counts as a failure,
// so the caller moves on to its next method.
bool Run(accounts::ToolRun *pRun, const std::string &out)
{
    pRun->out = accounts::Sink::File;
    pRun->outFile = out;
    if (accounts::RunTool(pRun) != 0) {
        return false;
    }
    struct stat st {
    };
    if (stat(out.c_str(), &st) != 0 || st.st_size <= 0) {
        QLIB_LOGERR("get domain user or group fail, get empty list");
        return false;
    }
    return true;
}

// The process id a marker names, read only from a marker of this
// process's user (root) with one link, opened without following a link:
// 0 when it names none. -1 for anything else at the name, which no fetch
// of this system left there.
int MarkerPid(const char *szMarker)
{
    // QLIBCFdOpenOwn is what limits the marker to this user's own file with one link. A missing
    // file reads as "no fetch", not as an error.
    FdGuard fd(QLIBCFdOpenOwn(szMarker, O_RDONLY, 0));
    if (fd.fd < 0) {
        return errno == ENOENT ? 0 : -1;
    }
    char szText[32] = {};
    ssize_t cb = read(fd.fd, szText, sizeof(szText) - 1);
    // Leading blanks are skipped. "  4321\n" gives 4321, while empty or non-digit text gives 0, so
    // the marker is treated as stale.
    const char *p = szText + (cb > 0 ? strspn(szText, " \t\n\r\f\v") : 0);
    if (cb <= 0 || *p < '0' || *p > '9') {
        return 0;
    }
    errno = 0;
    unsigned long ulPid = strtoul(p, nullptr, 10);
    // A value that overflows or exceeds INT_MAX is read as 0, never as a wrapped process id.
    return errno == ERANGE || ulPid > INT_MAX ? 0 : static_cast<int>(ulPid);
}

// The marker is made exclusively and never through a link: a link planted
// in "/tmp" would otherwise have root write into the file it names. A
// marker whose process is gone is taken over, and so is one another user
// put there: it could name any live process and hold every fetch off.
int TakeMarker(const char *szMarker)
{
    // Two attempts are made. After a stale marker is removed, the create is retried once. A marker
    // another process made in between, whose process is alive, gives -2, as does a second failed
    // create.
    for (int attempt = 0; attempt < 2; attempt++) {
        int fd = open(szMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
        int pid = MarkerPid(szMarker);
        if (pid > 0 && QLIBCProcAlive(pid)) {
            return -2;
        }
        if (pid < 0) {
            QLIB_LOGERR("%s is not a marker of this system's, replaced", szMarker);
        }
        QLIBCFdRemoveAt(AT_FDCWD, szMarker);
    }
    return -2;
}

void WriteMarker(int fd)
{
    char buf[32];
    // Written after the fork, so the marker names the process that actually fetches.
    int n = snprintf(buf, sizeof(buf), "%u\n", static_cast<unsigned>(getpid()));
    // The file is truncated first and written at offset 0, so no old text is left behind the new
    // id.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, buf, static_cast<size_t>(n), 0) != n) {
        QLIB_LOGERR("write fetch marker failed (%m)");
    }
}

// The methods are tried in order, each writing into the temporary file. With ADS: the password
// servers, then the KDC when none is configured. Without ADS: the configured servers, then the PDC
// when none is configured or "*" is among them. Last of all comes wbinfo.
int Fetch(int iList)
{
    std::string tmp = TempList(iList);
    char szServer[128] = {};
    // The result is not checked. The zeroed buffer leaves szServer empty when the key is absent.
    QLIBCFileGetSectionValue(QORV_SMB_CONF_FILE, "global", "password server", szServer, sizeof(szServer));
    bool blAds = WINIIsSecurityADS() == 1;
    bool blStar = strchr(szServer, '*') != nullptr;
    if (blAds) {
        if (WINIDomainUGByNet(iList, szServer) == 0) {
            goto done;
        }
        QLIB_LOGERR("query domain user/group fail using specify ip=%s", szServer);
        if (szServer[0] == '\0') {
            char szKdc[128] = {};
            if (QORVWinIGetKDCIP(szKdc, sizeof(szKdc)) == 1) {
                if (WINIDomainUGByNet(iList, szKdc) == 0) {
                    goto done;
                }
                QLIB_LOGERR("query domain user/group fail using kdc ip=%s", szKdc);
            }
        }
    } else {
        if (szServer[0] != '\0') {
            if (WINIDomainUGByNet(iList, szServer) == 0) {
                goto done;
            }
            QLIB_LOGERR("query domain user/group fail using specify ip=%s", szServer);
        }
        if (szServer[0] == '\0' || blStar) {
            char szPdc[16] = {};
            if (QORVWinGetPDCIP(szPdc) == 1) {
                if (WINIDomainUGByNet(iList, szPdc) == 0) {
                    goto done;
                }
                QLIB_LOGERR("query domain user/group fail using pdc ip=%s", szPdc);
            }
        }
    }
    {
        QLIB_LOGERR("get domain ug with method %d", 2);
        char szWorkgroup[128] = {};
        accounts::ToolRun run;
        run.argv = {QORV_WBINFO_TOOL};
        // Without a workgroup, wbinfo runs with no --domain option rather than not running at all.
        if (QORVWinWorkgroupGet(szWorkgroup, sizeof(szWorkgroup)) == 0) {
            run.argv.push_back(std::string("--domain=") + szWorkgroup);
        } else {
            QLIB_LOGERR("get workgroup name failed");
        }
        run.argv.push_back(iList == 0 ? "-u" : "-g");
        run.err = accounts::Sink::ToOut;
        if (!Run(&run, tmp)) {
            QLIB_LOGERR("query domain user/group fail using method=%d", 2);
            unlink(tmp.c_str());
            return -1;
        }
    }
done:
    // The list is replaced in one step. When the rename fails, the old list stays and the
    // temporary file is removed.
    if (rename(tmp.c_str(), kLists[iList]) != 0) {
        QLIB_LOGERR("%s(%d) mv domain user/group file fail\n", "QORVWinGetDomainUG", __LINE__);
        unlink(tmp.c_str());
        return -1;
    }
    return 0;
}

} // namespace

// The order of tries: the join account for each server, then the machine password (-P) for each
// server. Then, only for ADS with no servers given or "*" among them, both are tried without -S.
// The password is handed over through szPassword, not the argument list. Returns 0 when a run gave
// a non-empty list, else -1.
int WINIDomainUGByNet(int iList, const char *szServers)
{
    if (!szServers) {
        QLIB_LOGERR("get domain info: invalid paramter");
        return -1;
    }
    bool blAds = WINIIsSecurityADS() == 1;
    std::string tmp = TempList(iList);
    const char *szMethod = blAds ? "ads" : "rpc";
    const char *szObject = iList == 0 ? "user" : "group";
    char szDomain[129] = {}, szUser[1025] = {}, szPass[1025] = {};
    bool blAuth =
        QORVWinGetWbinfoAuthUser(szDomain, sizeof(szDomain), szUser, sizeof(szUser), szPass, sizeof(szPass)) == 0;
    std::vector<std::string> targets = accounts::ServerTargets(szServers);
    // An empty server text gives no targets at all, whatever ServerTargets returns for it.
    if (szServers[0] == '\0') {
        targets.clear();
    }
    int ret = -1;
    if (blAuth) {
        for (const std::string &server : targets) {
            accounts::ToolRun run;
            run.argv = {QORV_NET_TOOL, szMethod, szObject, "-S", server, "-U", szUser};
            run.szPassword = szPass;
            if (Run(&run, tmp)) {
                ret = 0;
                break;
            }
        }
    }
    if (ret != 0) {
        for (const std::string &server : targets) {
            accounts::ToolRun run;
            run.argv = {QORV_NET_TOOL, szMethod, szObject, "-S", server, "-P"};
            if (Run(&run, tmp)) {
                ret = 0;
                break;
            }
        }
    }
    // For example, with the password server "*", a failure on every listed target still leaves the
    // runs without -S, first with the account, then with the machine password.
    if (ret != 0 && blAds && (szServers[0] == '\0' || strchr(szServers, '*'))) {
        accounts::ToolRun run;
        run.argv = {QORV_NET_TOOL, szMethod, szObject, "-U", szUser};
        run.szPassword = szPass;
        if (Run(&run, tmp)) {
            ret = 0;
        } else {
            accounts::ToolRun machine;
            machine.argv = {QORV_NET_TOOL, szMethod, szObject, "-P"};
            ret = Run(&machine, tmp) ? 0 : -1;
        }
    }
    // The password buffer is wiped on every return after it was filled.
    explicit_bzero(szPass, sizeof(szPass));
    return ret;
}

// The parent returns 0 as soon as the child exists. The child marks *pblChild, writes its id into
// the marker, fetches, and removes the marker. When the fork fails, the caller's own process
// fetches at once with *pblChild left false.
int DomainListFetch(int iList, bool *pblChild)
{
    *pblChild = false;
    WINIIsSecurityADS();
    if (iList < 0 || iList > 1) {
        QLIB_LOGERR("%s(%d) bad parameter\n", "QORVWinGetDomainUG", __LINE__);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int fd = TakeMarker(kMarkers[iList]);
    // Another live fetch of this list owns the marker. Its result is awaited by no one, so this
    // counts as success.
    if (fd == -2) {
        return 0; // a fetch of this list runs
    }
    if (fd < 0) {
        QLIB_LOGERR("create %s failed (%m)", kMarkers[iList]);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    pid_t pid = QLIBCProcFork();
    if (pid > 0) {
        close(fd);
        QLIB_LOG(LOG_INFO, "domain %s starts building.", iList == 0 ? "user" : "group");
        return 0;
    }
    if (pid == 0) {
        *pblChild = true;
        QLIBCFileLockCloseAll();
    }
    WriteMarker(fd);
    close(fd);
    int ret = Fetch(iList);
    // The marker is removed after both success and failure, so the next call can start a fetch.
    unlink(kMarkers[iList]);
    return ret;
}

// The background process ends here with status 0 or 1 and never returns to the caller. The caller
// gets 0 when a fetch was started or already runs, -1 on error, or the fetch's own result when the
// fork failed.
int QORVWinGetDomainUG(int iList)
{
    bool blChild = false;
    int ret = DomainListFetch(iList, &blChild);
    if (blChild) {
        _exit(ret == 0 ? 0 : 1);
    }
    return ret;
}
