// The small service functions: the DDNS daemon's control, the FTP switch
// and state, and the kill of every process of a program.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_service.h"
#include "lock_holder.h"
#include "qlib_err.h"
#include "qorv_daemon.h"

namespace
{

using Log = std::vector<std::string>;

// Tests the daemon library's service helpers on an appliance laid out by the fixture: the DDNS
// daemon actions, the FTP switch and its running check, and killing every process of a program by
// name. Each test calls this helper first. It lays out a fresh appliance with the given info keys
// and installs the fixture's service tools, whose runs are recorded in the service log. Daemons
// come from fixture::DaemonChild, and fixture::ChildEndSignal reports the signal that ended a
// child. A result of -1 with a wait of 100 is how a test checks that no signal arrived.
void LayOutServiceFunctionsUnit(const fixture::KeyValues &info = {})
{
    fixture::Appliance a;
    a.info = info;
    fixture::LayOut(a);
    fixture::ServiceTools();
}

TEST(DdnsDaemon, StopAndReloadWithoutTheDaemonDoNothing)
{
    LayOutServiceFunctionsUnit();
    // Only the heartbeat runs, with a pid file. With no DDNS daemon, reload and stop both return 0
    // and run no script, and the heartbeat gets no signal.
    pid_t heartbeat = fixture::DaemonChild({"/usr/qorv/sbin/heartbeatd"});
    fixture::PidFile("/var/run/heartbeatd.pid", heartbeat);
    EXPECT_EQ(QORVServiceDDNSDaemonAction(QORV_SRV_RELOAD), 0);
    EXPECT_EQ(QORVServiceDDNSDaemonAction(QORV_SRV_STOP), 0);
    EXPECT_TRUE(fixture::ServiceLog().empty());
    EXPECT_EQ(fixture::ChildEndSignal(heartbeat, 100), -1) << "no signal sent";
}

TEST(DdnsDaemon, ScriptActions)
{
    LayOutServiceFunctionsUnit();
    pid_t ddnsd = fixture::DaemonChild({"/usr/qorv/sbin/ddnsd"});
    // While ddnsd runs, each of these returns 1, the unmapped action 9 included. The log below
    // shows the script runs they caused: three entries for four calls.
    EXPECT_EQ(QORVServiceDDNSDaemonAction(QORV_SRV_STOP), 1);
    EXPECT_EQ(QORVServiceDDNSDaemonAction(QORV_SRV_START), 1);
    EXPECT_EQ(QORVServiceDDNSDaemonAction(QORV_SRV_RESTART), 1);
    EXPECT_EQ(QORVServiceDDNSDaemonAction(9), 1);
    EXPECT_EQ(fixture::ServiceLog(), (Log{"S09DDNS.sh stop", "S09DDNS.sh restart", "S09DDNS.sh restart"}));
    // When the script's restart exits with 1, the action returns -1 and syslog gets a line naming
    // action 3 and the script's return value.
    fixture::ServiceTool("/usr/qorv/etc/rc.d/S09DDNS.sh", {{"restart", 1}});
    EXPECT_EQ(QORVServiceDDNSDaemonAction(QORV_SRV_RESTART), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to do action 3 on DDNS daemon, return value=1"));
    // Ends the child; the result is not checked.
    fixture::ChildEndSignal(ddnsd, 0);
}

TEST(DdnsDaemon, ReloadSignalsTheHeartbeatThenTheDdnsDaemon)
{
    LayOutServiceFunctionsUnit();
    pid_t ddnsd = fixture::DaemonChild({"/usr/qorv/sbin/ddnsd"});
    pid_t heartbeat = fixture::DaemonChild({"/usr/qorv/sbin/heartbeatd"});
    fixture::PidFile("/var/run/ddnsd.pid", ddnsd);
    fixture::PidFile("/var/run/heartbeatd.pid", heartbeat);
    // Reload sends SIGHUP to the pid in each of the two pid files and returns 1.
    EXPECT_EQ(QORVServiceDDNSDaemonAction(QORV_SRV_RELOAD), 1);
    EXPECT_EQ(fixture::ChildEndSignal(heartbeat), SIGHUP);
    EXPECT_EQ(fixture::ChildEndSignal(ddnsd), SIGHUP);

    // A heartbeat that cannot be signalled is only logged.
    ddnsd = fixture::DaemonChild({"/usr/qorv/sbin/ddnsd"});
    fixture::PidFile("/var/run/ddnsd.pid", ddnsd);
    // A heartbeat pid file holding -1 makes that signal fail. The failure is only logged with
    // ret=-1, and ddnsd is still signalled and the reload returns 1.
    fixture::WriteFile("/var/run/heartbeatd.pid", "-1\n");
    EXPECT_EQ(QORVServiceDDNSDaemonAction(QORV_SRV_RELOAD), 1);
    EXPECT_TRUE(fixture::SyslogHas("failed to [SIGHUP /var/run/heartbeatd.pid], ret=-1"));
    EXPECT_EQ(fixture::ChildEndSignal(ddnsd), SIGHUP);

    // One holding "-1" signals nobody and fails the reload.
    ddnsd = fixture::DaemonChild({"/usr/qorv/sbin/ddnsd"});
    fixture::WriteFile("/var/run/ddnsd.pid", "-1\n");
    EXPECT_EQ(QORVServiceDDNSDaemonAction(QORV_SRV_RELOAD), -1);
    // The fresh ddnsd is not named by any pid file, and this check shows it got no signal either.
    EXPECT_EQ(fixture::ChildEndSignal(ddnsd, 100), -1);
}

TEST(FtpSwitch, EnableSetsTheKeyAndRunsTheScript)
{
    // The switch starts off. Enabling and disabling each return 0, change what
    // QORVServiceFTPIsEnabled reports, and run S99ftpd.sh with start or stop.
    LayOutServiceFunctionsUnit({{"runftpd", "no"}});
    EXPECT_EQ(QORVServiceFTPEnable(1), 0);
    EXPECT_EQ(QORVServiceFTPIsEnabled(), 1);
    EXPECT_EQ(QORVServiceFTPEnable(0), 0);
    EXPECT_EQ(QORVServiceFTPIsEnabled(), 0);
    EXPECT_EQ(fixture::ServiceLog(), (Log{"S99ftpd.sh start", "S99ftpd.sh stop"}));
    // When the script's start exits with -1, the enable call fails with -1.
    fixture::ServiceTool("/usr/qorv/etc/rc.d/S99ftpd.sh", {{"start", -1}});
    EXPECT_EQ(QORVServiceFTPEnable(1), -1);
}

TEST(FtpSwitch, AnotherFlagChangesNothing)
{
    LayOutServiceFunctionsUnit({{"runftpd", "no"}});
    // The file's bytes are kept so the test can show that a refused flag writes nothing.
    std::string before = fixture::ReadFile("/etc/qorvinfo.conf");
    QLIBCErrSet(0, nullptr, 0);
    // The flag 2 is refused with -1 and error 0x0D00 before any key is written or script run.
    EXPECT_EQ(QORVServiceFTPEnable(2), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    EXPECT_EQ(fixture::ReadFile("/etc/qorvinfo.conf"), before);
    EXPECT_TRUE(fixture::ServiceLog().empty());
}

TEST(FtpSwitch, IsRunningNeedsTheSwitchAndAnFtpd)
{
    LayOutServiceFunctionsUnit({{"runftpd", "yes"}});
    // The check gives 1 only while runftpd is yes and a /usr/sbin/ftpd process exists. An sftpd
    // does not count, even though its name ends in ftpd.
    EXPECT_EQ(QORVServiceFTPIsRunning(), 0);
    pid_t sftpd = fixture::DaemonChild({"/usr/sbin/sftpd"});
    EXPECT_EQ(QORVServiceFTPIsRunning(), 0) << "sftpd is no ftpd";
    pid_t ftpd = fixture::DaemonChild({"/usr/sbin/ftpd"});
    EXPECT_EQ(QORVServiceFTPIsRunning(), 1);
    // Turning the switch off in the info file alone makes the check report 0 while ftpd still
    // runs.
    fixture::WriteKeyValues("/etc/qorvinfo.conf", {{"runftpd", "no"}});
    EXPECT_EQ(QORVServiceFTPIsRunning(), 0);
    fixture::WriteKeyValues("/etc/qorvinfo.conf", {{"runftpd", "yes"}});
    {
        // While the Holder keeps lock 0x806, the check returns -1.
        locktest::Holder writer(0x806);
        ASSERT_TRUE(writer.Held());
        EXPECT_EQ(QORVServiceFTPIsRunning(), -1);
    }
    fixture::ChildEndSignal(ftpd, 0);
    fixture::ChildEndSignal(sftpd, 0);
}

TEST(ProcKillAll, KillsEveryProcessOfTheProgramOnly)
{
    LayOutServiceFunctionsUnit();
    // Three ftpd processes and one sftpd. Killing by the name ftpd must end all three with SIGKILL
    // and leave the sftpd alone.
    std::vector<pid_t> ftpds;
    for (int i = 0; i < 3; ++i) {
        ftpds.push_back(fixture::DaemonChild({"/usr/sbin/ftpd"}));
    }
    pid_t other = fixture::DaemonChild({"/usr/sbin/sftpd"});
    EXPECT_EQ(QORVServiceProcKillAll("ftpd"), 0);
    for (pid_t pid : ftpds) {
        EXPECT_EQ(fixture::ChildEndSignal(pid), SIGKILL);
    }
    EXPECT_EQ(fixture::ChildEndSignal(other, 100), -1);
    // With no match left the call still returns 0; a null name returns -1.
    EXPECT_EQ(QORVServiceProcKillAll("ftpd"), 0) << "none left";
    EXPECT_EQ(QORVServiceProcKillAll(nullptr), -1);
}

TEST(ProcKillAll, AProcessThatStaysListedEndsTheRoundsWithAFailure)
{
    LayOutServiceFunctionsUnit();
    // A process list that always shows an ftpd no signal can reach.
    fixture::WriteFile("/bin/ps",
                       "#!/bin/sh\n"
                       "echo '  PID USER       VSZ STAT COMMAND'\n"
                       "echo '999999 root      1000 S    /usr/sbin/ftpd'\n",
                       0755);
    QLIBCErrSet(0, nullptr, 0);
    EXPECT_EQ(QORVServiceProcKillAll("ftpd"), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x8100);
    EXPECT_TRUE(fixture::SyslogHas("still listed"));
}

TEST(ProcKillAll, AFailedLookupFails)
{
    LayOutServiceFunctionsUnit();
    // A ps that exits with 1 makes the lookup fail, and the kill returns -1.
    fixture::WriteFile("/bin/ps", "#!/bin/sh\nexit 1\n", 0755);
    EXPECT_EQ(QORVServiceProcKillAll("ftpd"), -1);
}

} // namespace
