// Brings "/etc/resolv.conf" in step with the DNS source the settings
// choose: the staged static server, the PPPoE link's resolver file while
// the link runs, or the DHCP client's while the client runs. The file is
// replaced under the host lock held exclusively; the previous one waits in
// "/etc/resolv.conf.update" and comes back when the change fails. The
// staged static file is consumed by every run.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_daemon.h"
#include "qorv_net_int.h"

namespace
{

const char kResolv[] = "/etc/resolv.conf";
const char kResolvUpdate[] = "/etc/resolv.conf.update";
const char kResolvStatic[] = "/etc/resolv.conf.static";
const char kResolvPppoe[] = "/etc/ppp/resolv.conf.pppoe";
const char kResolvDhcp[] = "/etc/dhcpc/resolv.conf";

bool Exists(const char *szPath)
{
    struct stat st;
    return stat(szPath, &st) == 0;
}

// The resolver file of the chosen source, or null when there is nothing to
// install.
const char *ChooseSource()
{
    char szMode[64] = "";
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, "dns_mode", szMode, sizeof(szMode), 0) > 0 &&
        strcasecmp(szMode, "static") == 0) {
        return Exists(kResolvStatic) ? kResolvStatic : nullptr;
    }
    // A failed question counts as a running link.
    if (Exists(kResolvPppoe) && QORVServicePPPoEStatusGet(0) != 0) {
        return kResolvPppoe;
    }
    if (!Exists(kResolvDhcp)) {
        return nullptr;
    }
    if (QLIBCProcIsProcAlive("/sbin/dhcpcd") == 1) {
        return kResolvDhcp;
    }
    // Left by a DHCP client that no longer runs: its servers are stale.
    unlink(kResolvDhcp);
    return nullptr;
}

// Daemons that read the resolver file only when they start or reload.
void ReloadResolverUsers()
{
    QORVServiceDDNSDaemonAction(QORV_SRV_RELOAD);
    QLIBNetService(QORV_SRV_RELAYD, QORV_SRV_RELOAD, nullptr);
}

// Steps under the host lock; 0, or -1 with the previous file put back.
int Install(const char *szSource)
{
    if (Exists(kResolv) && rename(kResolv, kResolvUpdate) != 0) {
        QLIB_ERR_SET(ERR_RENAME);
        return -1;
    }
    int ret = 0;
    std::string cmd = std::string("/bin/cp ") + szSource + " " + kResolv;
    if (QLIBCProcSystem(cmd.c_str()) != 0) {
        QLIB_LOGERR("copy %s form %s failed: %m", kResolv, szSource);
        QLIB_ERR_SET(ERR_COPY);
        ret = -1;
    } else if (chmod(kResolv, 0644) != 0) {
        QLIB_LOGERR("chmod %s failed: %m", kResolv);
        QLIB_ERR_SET(ERR_EXEC);
        ret = -1;
    }
    if (ret != 0) {
        if (Exists(kResolvUpdate)) {
            (void)rename(kResolvUpdate, kResolv);
        }
        return -1;
    }
    ReloadResolverUsers();
    unlink(kResolvUpdate);
    return 0;
}

int Update()
{
    const char *szSource = ChooseSource();
    if (!szSource || QLIBCProcExec("/usr/bin/diff", szSource, kResolv) == 0) {
        unlink(kResolvUpdate);
        return 0;
    }
    if (QLIBCFileLock(QLIB_LOCK_HOST | QLIB_LOCK_EXCLUSIVE, 5) != 0) {
        QLIB_LOGERR("QLIBCFileLock failed.[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    int ret = Install(szSource);
    QLIBCFileUnlock(QLIB_LOCK_HOST);
    return ret;
}

} // namespace

int QORVNetDNSUpdate()
{
    int ret = Update();
    unlink(kResolvStatic);
    return ret;
}
