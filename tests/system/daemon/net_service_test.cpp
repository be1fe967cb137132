// The daemon control by service mask: which scripts run for a request, in
// what order, and which result bits they earn; the database group; the
// pid-file reloads; and the "service" hooks around a network change.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_plugin.h"
#include "fixture_service.h"
#include "lock_holder.h"
#include "qlib_err.h"
#include "qorv_daemon.h"

namespace
{

using Log = std::vector<std::string>;

// Results are compared as hex text, so a failed EXPECT shows which mask bits differ; -1 prints as
// 0xFFFFFFFF.
std::string Hex(int value)
{
    char sz[16];
    snprintf(sz, sizeof(sz), "0x%X", static_cast<unsigned>(value));
    return sz;
}

// Each call lays out a fresh appliance and the fake service tools, so every case starts from the
// same files plus only the given info and defaults keys.
void LayOutNetServiceUnit(const fixture::KeyValues &info = {}, const fixture::KeyValues &defaults = {})
{
    fixture::Appliance a;
    a.info = info;
    a.defaultsInfo = defaults;
    fixture::LayOut(a);
    fixture::ServiceTools();
}

// Joins the scripts folder and a script name into the path where a fake tool must be installed.
std::string Rc(const std::string &script)
{
    return std::string(fixture::kRcDir) + script;
}

TEST(NetService, AnEmptyRequestIsRefused)
{
    LayOutNetServiceUnit();
    // Clears the error code first, so the check below sees what the call set and not an earlier
    // value.
    QLIBCErrSet(0, nullptr, 0);
    EXPECT_EQ(QLIBNetService(0, QORV_SRV_RELOAD, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    SERVICE_PLUGIN_DATA change = {};
    // A zero mask is refused even with a change record that selects no change, and no script runs.
    EXPECT_EQ(QLIBNetService(0, QORV_SRV_RESTART, &change), -1);
    EXPECT_TRUE(fixture::ServiceLog().empty());
    EXPECT_TRUE(fixture::SyslogHas("QLIBNetService("));
}

TEST(NetService, StopOfEveryServiceRunsTheTableInOrder)
{
    LayOutNetServiceUnit();
    // Both recovery marker files are created to show that a stop of every service removes them.
    fixture::WriteFile("/tmp/do_recover.chk", "");
    fixture::WriteFile("/tmp/do_recover_status.chk", "");
    int result = QLIBNetService(0xFFFFFFFF, QORV_SRV_STOP, nullptr);
    const Log expected = {
        "S81atalk.sh stop",
        "S80samba.sh stop",
        "S99sftpd.sh stop",
        // The database group; dms, indexd and surveillance run only as its members.
        "S82surveillance.sh stop",
        "S86qorvdms.sh stop",
        "S66qorvindexd.sh stop",
        "S23qorvlogd.sh stop",
        "S20pgsql.sh stop",
        "S21mysql.sh stop",
        "backup_taskcancel_all",
        "S97apache-sys.sh stop",
        "S97apache-user.sh stop",
        "S97apache-webdav.sh stop",
        "S55cupsd.sh stop",
        "S56gcpd.sh stop",
        "S04crond.sh stop",
        "S77qorvmkthumbd.sh stop",
        "S88qorvmkflvd.sh stop",
        "S83nfsd.sh stop",
        "S99avahi.sh stop",
        "S13qorvrelayd.sh stop",
        "S23qorvlogd.sh stop",
        "S78iscsitrg.sh stop",
        "S11nslcd.sh stop",
        "S10slapd.sh stop",
    };
    EXPECT_EQ(fixture::ServiceLog(), expected);
    // The result holds the bits each service earns, which differ from the request bits; for
    // example request bit 0x4000 earns 0x20000 in the flv case below.
    const int all = 0x1 | 0x4 | 0x8 | 0x10000000 | 0x10000 | 0x100 | 0x2000 | 0x200000 | 0x20 | 0x10 | 0x80 | 0x200 |
                    0x800 | 0x4000 | 0x8000 | 0x20000 | 0x40000 | 0x80000 | 0x100000 | 0x400000 | 0x1000000 | 0x8000000;
    EXPECT_EQ(Hex(result), Hex(all));
    EXPECT_FALSE(fixture::Exists("/tmp/do_recover.chk"));
    EXPECT_FALSE(fixture::Exists("/tmp/do_recover_status.chk"));
}

// One request against the shared script log: the scripts run and the
// result mask.
struct Case {
    // Shown with each failed EXPECT, so the failing case can be found in the table.
    const char *label;
    uint32_t mask;
    int action;
    // Runs after the fresh layout and before the log is cleared, so tools it rewrites are in place
    // for the request.
    std::function<void()> setUp; // after the fake tools are laid out
    // Script lines in the order they must run.
    Log log;
    // Expected result mask, compared as hex.
    int result;
};

void RunCases(const std::vector<Case> &cases)
{
    // Each case gets a fresh layout, so a failure armed by one case never leaks into the next.
    for (const Case &c : cases) {
        LayOutNetServiceUnit();
        if (c.setUp) {
            c.setUp();
        }
        // Cleared after setUp, so only the lines from the request itself are compared.
        fixture::ClearServiceLog();
        int result = QLIBNetService(c.mask, c.action, nullptr);
        EXPECT_EQ(fixture::ServiceLog(), c.log) << c.label;
        EXPECT_EQ(Hex(result), Hex(c.result)) << c.label;
    }
}

TEST(NetService, RequestsAgainstTheScriptLog)
{
    auto fails = [](const char *script, const char *arg, int code) {
        // Makes one script answer one argument with the given code; as the case labels use it, -1
        // stands for a killed run.
        return [=] { fixture::ServiceTool(Rc(script), {{arg, code}}); };
    };
    RunCases({
        {"0x22 stop stops dms once, in the group",
         0x22,
         QORV_SRV_STOP,
         nullptr,
         {"S82surveillance.sh stop", "S86qorvdms.sh stop", "S66qorvindexd.sh stop", "S23qorvlogd.sh stop",
          "S20pgsql.sh stop", "S21mysql.sh stop"},
         0x10000 | 0x100 | 0x2000 | 0x200000 | 0x20 | 0x10},
        {"group start",
         0x20,
         QORV_SRV_START,
         nullptr,
         {"S20pgsql.sh start", "S21mysql.sh start", "S23qorvlogd.sh start", "S66qorvindexd.sh start",
          "S86qorvdms.sh start", "S82surveillance.sh start"},
         0x10000 | 0x100 | 0x2000 | 0x200000 | 0x20 | 0x10},
        {"group restart: failed stops are not counted, a killed restart is",
         0x20,
         QORV_SRV_RESTART,
         [] {
             // The run lines match a plain group reload, but the expected mask lacks 0x10, while
             // the failed mysql restart still leaves the other bits.
             fixture::ServiceTool(Rc("S82surveillance.sh"), {{"stop", -1}});
             fixture::ServiceTool(Rc("S21mysql.sh"), {{"restart", -1}});
         },
         {"S82surveillance.sh stop", "S86qorvdms.sh stop", "S66qorvindexd.sh stop", "S23qorvlogd.sh stop",
          "S20pgsql.sh restart", "S21mysql.sh restart", "S23qorvlogd.sh start", "S66qorvindexd.sh start",
          "S86qorvdms.sh start", "S82surveillance.sh start"},
         0x10000 | 0x100 | 0x2000 | 0x200000 | 0x20},
        {"group reload is a restart",
         0x20,
         QORV_SRV_RELOAD,
         nullptr,
         {"S82surveillance.sh stop", "S86qorvdms.sh stop", "S66qorvindexd.sh stop", "S23qorvlogd.sh stop",
          "S20pgsql.sh restart", "S21mysql.sh restart", "S23qorvlogd.sh start", "S66qorvindexd.sh start",
          "S86qorvdms.sh start", "S82surveillance.sh start"},
         0x10000 | 0x100 | 0x2000 | 0x200000 | 0x20 | 0x10},
        {"without the group: dms and indexd reload by restart",
         0x2 | 0x1000 | 0x2000 | 0x800 | 0x200,
         QORV_SRV_RELOAD,
         nullptr,
         {"S86qorvdms.sh restart", "S66qorvindexd.sh restart"},
         0x100 | 0x1000 | 0x2000},
        {"0x800 restart needs no daemon", 0x800, QORV_SRV_RESTART, nullptr, {}, 0x1000},
        {"0x800 with an unknown action", 0x800, 5, nullptr, {}, 0},
        {"0x200 takes stop and start only", 0x200, QORV_SRV_START, nullptr, {}, 0x40},
        {"0x200 restart does nothing", 0x200, QORV_SRV_RESTART, nullptr, {}, 0},
        {"cron restart whose stop fails does not start",
         0x8,
         QORV_SRV_RESTART,
         fails("S04crond.sh", "stop", -1),
         {"S04crond.sh stop"},
         0},
        {"cron restart: a stop's exit code is no failure",
         0x8,
         QORV_SRV_RESTART,
         fails("S04crond.sh", "stop", 3),
         {"S04crond.sh stop", "S04crond.sh start"},
         0x4000},
        {"thumbnails reload is not listed", 0x80, QORV_SRV_RELOAD, nullptr, {}, 0},
        {"flv restart",
         0x4000,
         QORV_SRV_RESTART,
         nullptr,
         {"S88qorvmkflvd.sh stop", "S88qorvmkflvd.sh start"},
         0x20000},
        {"surveillance alone", 0x2000, QORV_SRV_START, nullptr, {"S82surveillance.sh start"}, 0x10000},
        {"NFS reload without [nfsd] succeeds at once", 0x8000, QORV_SRV_RELOAD, nullptr, {}, 0x40000},
        {"NFS reload with [nfsd] runs exportfs",
         0x8000,
         QORV_SRV_RELOAD,
         [] { fixture::ZombieChild("nfsd"); },
         {"exportfs -ar"},
         0x40000},
        {"NFS reload whose exportfs is killed",
         0x8000,
         QORV_SRV_RELOAD,
         [] {
             // A zombie child named nfsd counts as a running NFS daemon, which makes the reload
             // run exportfs.
             fixture::ZombieChild("nfsd");
             // exportfs ends with -1, so the reload earns no 0x40000 even though it ran.
             fixture::ServiceTool("/usr/sbin/exportfs", {}, -1);
         },
         {"exportfs -ar"},
         0},
        {"NFS restart", 0x8000, QORV_SRV_RESTART, nullptr, {"S83nfsd.sh restart"}, 0x40000},
        {"logd counts only 0",
         0x80000,
         QORV_SRV_START,
         fails("S23qorvlogd.sh", "start", 1),
         {"S23qorvlogd.sh start"},
         0},
        {"avahi counts any exit code",
         0x20000,
         QORV_SRV_START,
         fails("S99avahi.sh", "start", 1),
         {"S99avahi.sh start"},
         0x80000},
        {"avahi reload is not listed", 0x20000, QORV_SRV_RELOAD, nullptr, {}, 0},
        {"relay reload is hup", 0x40000, QORV_SRV_RELOAD, nullptr, {"S13qorvrelayd.sh hup"}, 0x100000},
        {"iSCSI, nslcd, slapd restart",
         0x100000 | 0x800000 | 0x2000000,
         QORV_SRV_RESTART,
         nullptr,
         {"S78iscsitrg.sh restart", "S11nslcd.sh restart", "S10slapd.sh restart"},
         0x400000 | 0x1000000 | 0x8000000},
        {"printing runs both scripts, each must give 0",
         0x400,
         QORV_SRV_RELOAD,
         fails("S55cupsd.sh", "reload", 1),
         {"S55cupsd.sh reload", "S56gcpd.sh reload"},
         0},
        {"printing restart", 0x400, QORV_SRV_RESTART, nullptr, {"S55cupsd.sh restart", "S56gcpd.sh restart"}, 0x800},
        {"web servers restart",
         0x80000000 | 0x40 | 0x400000,
         QORV_SRV_RESTART,
         nullptr,
         {"S97apache-sys.sh restart", "S97apache-user.sh restart", "S97apache-webdav.sh restart"},
         0x200},
        {"web reload without pid files fails", 0x80000000, QORV_SRV_RELOAD, nullptr, {}, 0},
        {"recovery markers are never reported", 0x10000, QORV_SRV_STOP, nullptr, {}, 0},
        {"bits that select nothing",
         0x200000 | 0x1000000 | 0x8000000 | 0x10000000 | 0x20000000 | 0x40000000,
         QORV_SRV_RESTART,
         nullptr,
         {},
         0},
        {"SFTP reload on port 22", 0x4000000, QORV_SRV_RELOAD, nullptr, {"qorvsshdutils --hup sftpd"}, 0x10000000},
        {"SFTP start whose script fails",
         0x4000000,
         QORV_SRV_START,
         fails("S99sftpd.sh", "start", 1),
         {"S99sftpd.sh start"},
         0},
        {"network backup while switched off", 0x100, QORV_SRV_START, nullptr, {}, 0x80},
        {"network backup restart is not listed", 0x100, QORV_SRV_RESTART, nullptr, {}, 0},
        {"network backup stop while switched on",
         0x100,
         QORV_SRV_STOP,
         [] {
             // With network backup switched on and ssh support in the defaults, the stop also
             // cancels tasks, stops rsyncd and netbkpd and restarts sshd.
             fixture::WriteKeyValues("/etc/qorvinfo.conf", {{"runnetbkp", "yes"}});
             fixture::WriteKeyValues("/etc.defaults/qorvinfo.conf", {{"supportssh", "yes"}});
         },
         {"backup_taskcancel_all", "S84rsyncd.sh stop", "S85qorvnetbkpd.sh stop", "S95sshd.sh restart"},
         0x80},
        {"network backup stop without the cancel tool",
         0x100,
         QORV_SRV_STOP,
         [] { unlink("/usr/qorv/bin/backup_taskcancel_all"); },
         {},
         0x80},
        {"AFP stop counts only 0", 0x1, QORV_SRV_STOP, fails("S81atalk.sh", "stop", 1), {"S81atalk.sh stop"}, 0},
        {"AFP start always counts", 0x1, QORV_SRV_START, fails("S81atalk.sh", "start", -1), {"S81atalk.sh start"}, 0x1},
        {"AFP restart counts the start",
         0x1,
         QORV_SRV_RESTART,
         fails("S81atalk.sh", "stop", 1),
         {"S81atalk.sh stop", "S81atalk.sh start"},
         0x1},
        {"SMB start counts any exit code",
         0x4,
         QORV_SRV_START,
         fails("S80samba.sh", "start", 1),
         {"S80samba.sh start"},
         0x4},
        {"SMB restart whose stop is killed",
         0x4,
         QORV_SRV_RESTART,
         fails("S80samba.sh", "stop", -1),
         {"S80samba.sh stop", "S80samba.sh start"},
         0},
        {"SMB reload while switched off", 0x4, QORV_SRV_RELOAD, nullptr, {}, 0x4},
        {"FTP start while switched off", 0x10, QORV_SRV_START, nullptr, {}, 0x8},
        {"FTP start while switched on",
         0x10,
         QORV_SRV_START,
         [] {
             // Switched on, the start runs the FTP script; switched off, the same request earns
             // 0x8 without running anything.
             fixture::WriteKeyValues("/etc/qorvinfo.conf", {{"runftpd", "yes"}});
         },
         {"S99ftpd.sh start"},
         0x8},
        {"FTP reload while switched on",
         0x10,
         QORV_SRV_RELOAD,
         [] {
             // "YES" also counts as switched on, so the value is compared without regard to case.
             fixture::WriteKeyValues("/etc/qorvinfo.conf", {{"runftpd", "YES"}});
         },
         {"killall -HUP ftpd"},
         0x8},
        {"FTP reload whose killall fails",
         0x10,
         QORV_SRV_RELOAD,
         [] {
             fixture::WriteKeyValues("/etc/qorvinfo.conf", {{"runftpd", "yes"}});
             // killall exits 1, so the reload earns nothing although it ran.
             fixture::ServiceTool("/usr/bin/killall", {}, 1);
         },
         {"killall -HUP ftpd"},
         0},
        {"an unknown action runs nothing", 0xFFFFFFFF, 0, nullptr, {}, 0},
    });
}

TEST(NetService, FileServicesReload)
{
    LayOutNetServiceUnit();
    // In this bare layout only the SFTP hup tool runs, yet AFP, SMB, FTP, SFTP and NFS bits are
    // all earned.
    EXPECT_EQ(Hex(QORVServiceFileServicesReload()), Hex(0x1 | 0x4 | 0x8 | 0x10000000 | 0x40000));
    EXPECT_EQ(fixture::ServiceLog(), Log{"qorvsshdutils --hup sftpd"});
}

TEST(NetService, AfpReloadSignalsTheDaemonThenPapd)
{
    LayOutNetServiceUnit({{"runafp", "yes"}});
    // With -tcp configured, the reload sends SIGHUP to the pid in afpd.pid and then runs killall
    // for papd.
    fixture::WriteFile("/usr/qorv/etc/afpd.conf", "\"Unit\" -tcp -noddp\n");
    pid_t afpd = fixture::DaemonChild({"/usr/sbin/afpd"});
    fixture::PidFile("/var/run/afpd.pid", afpd);
    EXPECT_EQ(QLIBNetService(QORV_SRV_AFP, QORV_SRV_RELOAD, nullptr), 0x1);
    EXPECT_EQ(fixture::ServiceLog(), Log{"killall -HUP papd"});
    EXPECT_EQ(fixture::ChildEndSignal(afpd), SIGHUP);

    // With no transport configured there is nothing to reload.
    fixture::ClearServiceLog();
    // With neither transport on, nothing runs, yet the AFP bit is still earned.
    fixture::WriteFile("/usr/qorv/etc/afpd.conf", "\"Unit\" -notcp -noddp\n");
    EXPECT_EQ(QLIBNetService(QORV_SRV_AFP, QORV_SRV_RELOAD, nullptr), 0x1);
    EXPECT_TRUE(fixture::ServiceLog().empty());

    // A daemon that cannot be signalled fails the reload and papd is left.
    fixture::WriteFile("/usr/qorv/etc/afpd.conf", "\"Unit\" -tcp -ddp\n");
    // The zombie's pid in the pid file makes the afpd signal fail, and killall is also set to exit
    // 1.
    pid_t zombie = fixture::ZombieChild("afpd");
    fixture::PidFile("/var/run/afpd.pid", zombie);
    fixture::ServiceTool("/usr/bin/killall", {}, 1);
    EXPECT_EQ(QLIBNetService(QORV_SRV_AFP, QORV_SRV_RELOAD, nullptr), 0);
    EXPECT_EQ(fixture::ServiceLog(), Log{"killall -HUP papd"});
}

TEST(NetService, SmbReloadSignalsBothDaemonsAndCleansTheDomainShareCache)
{
    LayOutNetServiceUnit({{"runsamba", "yes"}});
    // A cached domain-share marker that the SMB reload must delete.
    fixture::WriteFile("/tmp/webfm/bob.webfm.domain.validshare", "x");
    pid_t nmbd = fixture::DaemonChild({"/usr/sbin/nmbd"});
    pid_t smbd = fixture::DaemonChild({"/usr/sbin/smbd"});
    fixture::PidFile("/var/run/nmbd.pid", nmbd);
    fixture::PidFile("/var/run/smbd.pid", smbd);
    EXPECT_EQ(QLIBNetService(QORV_SRV_SMB, QORV_SRV_RELOAD, nullptr), 0x4);
    EXPECT_EQ(fixture::ChildEndSignal(nmbd), SIGHUP);
    EXPECT_EQ(fixture::ChildEndSignal(smbd), SIGHUP);
    EXPECT_FALSE(fixture::Exists("/tmp/webfm/bob.webfm.domain.validshare"));
    EXPECT_TRUE(fixture::ServiceLog().empty());
}

TEST(NetService, APidFileHoldingMinusOneSignalsNobody)
{
    LayOutNetServiceUnit({{"runsamba", "yes"}});
    pid_t nmbd = fixture::DaemonChild({"/usr/sbin/nmbd"});
    fixture::PidFile("/var/run/nmbd.pid", nmbd);
    // Pid files holding "-1" for smbd and the user web server make those reloads fail, so the
    // result is 0 while nmbd still gets its HUP.
    fixture::WriteFile("/var/run/smbd.pid", "-1\n");
    fixture::WriteFile("/var/run/httpd-user.pid", "-1\n");
    pid_t bystander = fixture::DaemonChild({"/usr/sbin/bystander"});
    // Had "-1" reached kill(), this test process would have the signal too.
    signal(SIGHUP, SIG_DFL);
    EXPECT_EQ(QLIBNetService(QORV_SRV_SMB | QORV_SRV_USER_WEB, QORV_SRV_RELOAD, nullptr), 0);
    EXPECT_EQ(fixture::ChildEndSignal(nmbd), SIGHUP);
    // A bounded wait of 100 that returns -1 shows the bystander was not ended.
    EXPECT_EQ(fixture::ChildEndSignal(bystander, 100), -1);
}

TEST(NetService, WebServersReloadThroughTheirPidFiles)
{
    LayOutNetServiceUnit();
    pid_t sys = fixture::DaemonChild({"/usr/sbin/httpd-sys"});
    pid_t dav = fixture::DaemonChild({"/usr/sbin/httpd-webdav"});
    fixture::PidFile("/var/run/httpd-sys.pid", sys);
    fixture::PidFile("/var/run/httpd-webdav.pid", dav);
    EXPECT_EQ(QLIBNetService(QORV_SRV_SYS_WEB | QORV_SRV_WEBDAV, QORV_SRV_RELOAD, nullptr), 0x200);
    EXPECT_EQ(fixture::ChildEndSignal(sys), SIGHUP);
    EXPECT_EQ(fixture::ChildEndSignal(dav), SIGHUP);
}

TEST(NetService, FtpStopKillsEveryFtpdAndRestartStartsAgain)
{
    LayOutNetServiceUnit({{"runftpd", "yes"}});
    pid_t ftpd1 = fixture::DaemonChild({"/usr/sbin/ftpd"});
    // A second ftpd started with other arguments and sftpd, whose name only contains "ftpd", show
    // that every ftpd is killed and sftpd is spared.
    pid_t ftpd2 = fixture::DaemonChild({"ftpd", "60"});
    pid_t sftpd = fixture::DaemonChild({"/usr/sbin/sftpd"});
    EXPECT_EQ(QLIBNetService(QORV_SRV_FTP, QORV_SRV_STOP, nullptr), 0x8);
    EXPECT_EQ(fixture::ChildEndSignal(ftpd1), SIGKILL);
    EXPECT_EQ(fixture::ChildEndSignal(ftpd2), SIGKILL);
    EXPECT_EQ(fixture::ChildEndSignal(sftpd, 100), -1);

    pid_t ftpd3 = fixture::DaemonChild({"/usr/sbin/ftpd"});
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(QLIBNetService(QORV_SRV_FTP, QORV_SRV_RESTART, nullptr), 0x8);
    // The restart takes at least 0.9 seconds between stop and start, and here the running ftpd
    // ends by SIGTERM, not by SIGKILL as in a stop.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.9);
    EXPECT_EQ(fixture::ChildEndSignal(ftpd3), SIGTERM);
    EXPECT_EQ(fixture::ServiceLog(), Log{"S99ftpd.sh start"});
}

TEST(NetService, AnIpChangeWidensTheRequestAndTellsTheHooks)
{
    LayOutNetServiceUnit();
    // The hooks log into the same file as the scripts, with whether they
    // could take the service-manager lock without waiting.
    fixture::Hook hook;
    // flock -n tests the lock without waiting: "busy" in the pre run shows the service lock is
    // held during it, and "free" in the post run shows it was released first.
    hook.runScript = "if flock -n /tmp/lock/lock_srvmgr true; then s=free; else s=busy; fi\n"
                     "echo \"hook $1 lock $s\" >> /run/fake/service.log\n";
    fixture::PluginHook("service", "hook", hook);
    SERVICE_PLUGIN_DATA change = {};
    change.nChange = QORV_SRV_CHANGE_IP;
    change.nAction = 77; // only the change bits are read
    // Neither value shows up in the hook env: RESULT is 0 for the pre run.
    change.nResult = 99;
    int result = QLIBNetService(0, QORV_SRV_RESTART, &change);
    // The IP change widens an empty request to AFP, SMB, avahi, relay and iSCSI, whose earned bits
    // 0x1, 0x4, 0x80000, 0x100000 and 0x400000 are ORed here.
    const int expected = 0x1 | 0x4 | 0x80000 | 0x100000 | 0x400000;
    EXPECT_EQ(Hex(result), Hex(expected));
    EXPECT_EQ(
        fixture::ServiceLog(),
        (Log{"hook --pre lock busy", "S81atalk.sh stop", "S81atalk.sh start", "S80samba.sh stop", "S80samba.sh start",
             "S99avahi.sh restart", "S13qorvrelayd.sh restart", "S78iscsitrg.sh restart", "hook --post lock free"}));
    auto runs = fixture::HookRuns();
    ASSERT_EQ(runs.size(), 2u);
    const std::map<std::string, std::string> pre = {
        {"PATH", "/sbin:/bin:/usr/sbin:/usr/bin:/usr/qorv/sbin:/usr/qorv/bin:/usr/local/sbin:/usr/local/bin"},
        {"SERVICE_IP_CHANGE", "1"},
        {"SERVICE_HOSTNAME_CHANGE", "0"},
        {"SERVICE_MTU_CHANGE", "0"},
        {"SERVICE_DAEMON_ACTION", "3"},
        {"RESULT", "0"},
    };
    EXPECT_EQ(runs[0].env, pre);
    auto post = pre;
    post["RESULT"] = std::to_string(expected);
    // The post run differs from the pre run only in RESULT, which carries the final mask.
    EXPECT_EQ(runs[1].env, post);
}

TEST(NetService, AHostNameChangeAddsAfpSmbAndAvahiToTheRequest)
{
    LayOutNetServiceUnit();
    SERVICE_PLUGIN_DATA change = {};
    change.nChange = QORV_SRV_CHANGE_HOSTNAME | QORV_SRV_CHANGE_MTU;
    // The MTU adds most services; a stop with every fake tool shows them.
    int result = QLIBNetService(QORV_SRV_CROND, 5, &change);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(fixture::ServiceLog().empty());

    change.nChange = QORV_SRV_CHANGE_HOSTNAME;
    result = QLIBNetService(QORV_SRV_CROND, QORV_SRV_START, &change);
    // The hostname change adds AFP, SMB and avahi to cron; they run in table order, with cron
    // between SMB and avahi.
    EXPECT_EQ(Hex(result), Hex(0x1 | 0x4 | 0x4000 | 0x80000));
    EXPECT_EQ(fixture::ServiceLog(),
              (Log{"S81atalk.sh start", "S80samba.sh start", "S04crond.sh start", "S99avahi.sh start"}));
}

TEST(NetService, TheLockHeldElsewhereFailsTheRequest)
{
    LayOutNetServiceUnit();
    // The lock is held by a child process, so this process cannot take it and the request fails
    // without running any script.
    locktest::Holder other(0x1000006);
    ASSERT_TRUE(other.Held());
    EXPECT_EQ(QLIBNetService(QORV_SRV_CROND, QORV_SRV_START, nullptr), -1);
    EXPECT_TRUE(fixture::ServiceLog().empty());
    EXPECT_TRUE(fixture::SyslogHas("QLIBNetService(") && fixture::SyslogHas("lock failed"));
    other.Release();
    // After release the same request runs and earns cron's 0x4000.
    EXPECT_EQ(QLIBNetService(QORV_SRV_CROND, QORV_SRV_START, nullptr), 0x4000);
}

} // namespace
