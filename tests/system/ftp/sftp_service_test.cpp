// The SFTP service: its start script, the reload through the SSH daemon's
// helper on port 22 and by SIGHUP to the internal-sftp servers on any other
// port, and whether it runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_service.h"
#include "qlib_err.h"
#include "qorv_ftp.h"

namespace
{

// Lays out an appliance whose info holds the given keys, then sets up the service tools that the
// tests read back through ServiceLog and change with ServiceTool.
void LayOutSftpUnit(const fixture::KeyValues &info)
{
    fixture::Appliance a;
    a.info = info;
    fixture::LayOut(a);
    fixture::ServiceTools();
}

TEST(SftpService, StartStopAndRestartRunTheStartScript)
{
    LayOutSftpUnit({});
    EXPECT_EQ(QORVSFTPService(QORV_SFTP_START), 0);
    EXPECT_EQ(QORVSFTPService(QORV_SFTP_STOP), 0);
    EXPECT_EQ(QORVSFTPService(QORV_SFTP_RESTART), 0);
    // Each action runs the start script with its own word, in call order.
    EXPECT_EQ(fixture::ServiceLog(),
              (std::vector<std::string>{"S99sftpd.sh start", "S99sftpd.sh stop", "S99sftpd.sh restart"}));
    EXPECT_EQ(QORVSFTPService(7), -1);
    EXPECT_TRUE(fixture::SyslogHas("Unknown action: 7"));

    // The script now returns 1 for start and -1 for stop; either result makes the call fail.
    fixture::ServiceTool("/usr/qorv/etc/rc.d/S99sftpd.sh", {{"start", 1}, {"stop", -1}});
    EXPECT_EQ(QORVSFTPService(QORV_SFTP_START), -1);
    EXPECT_EQ(QORVSFTPService(QORV_SFTP_STOP), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed restart SFTP."));
}

TEST(SftpService, ReloadOnPort22GoesThroughTheSshDaemonsHelper)
{
    // An empty sftpPort takes the port-22 path.
    LayOutSftpUnit({{"sftpPort", ""}});
    pid_t server = fixture::DaemonChild({"sftpd: internal-sftp"});
    EXPECT_EQ(QORVSFTPService(QORV_SFTP_RELOAD), 0);
    EXPECT_EQ(fixture::ServiceLog(), std::vector<std::string>{"qorvsshdutils --hup sftpd"});
    // A result of -1 means the server has not ended within the wait.
    EXPECT_EQ(fixture::ChildEndSignal(server, 200), -1) << "no signal goes to the servers directly";

    // The helper now exits with 2, so the reload fails.
    fixture::ServiceTool("/usr/qorv/bin/qorvsshdutils", {}, 2);
    EXPECT_EQ(QORVSFTPService(QORV_SFTP_RELOAD), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed hup SFTP."));
}

TEST(SftpService, ReloadOnAnotherPortSignalsOnlyTheInternalSftpServers)
{
    LayOutSftpUnit({{"sftpPort", "2222"}});
    pid_t internal = fixture::DaemonChild({"sftpd: internal-sftp"});
    pid_t internal2 = fixture::DaemonChild({"sftpd: bob@internal-sftp"});
    pid_t listener = fixture::DaemonChild({"sftpd: listener"});
    pid_t other = fixture::DaemonChild({"sleep-internal-sftp"});
    // The name must be the program's own: an argument does not count.
    pid_t argument = fixture::DaemonChild({"sftpd:", "-e", "sleep 60", "internal-sftp"}, "/usr/bin/perl");
    EXPECT_EQ(QORVSFTPService(QORV_SFTP_RELOAD), 0);
    // Off port 22, the helper is not run.
    EXPECT_TRUE(fixture::ServiceLog().empty());
    // Both processes named sftpd: with internal-sftp at the end get SIGHUP. The processes named
    // sftpd: listener and sleep-internal-sftp, and the perl process that has internal-sftp only as
    // an argument, keep running.
    EXPECT_EQ(fixture::ChildEndSignal(internal), SIGHUP);
    EXPECT_EQ(fixture::ChildEndSignal(internal2), SIGHUP);
    EXPECT_EQ(fixture::ChildEndSignal(listener, 200), -1);
    EXPECT_EQ(fixture::ChildEndSignal(other, 10), -1);
    EXPECT_EQ(fixture::ChildEndSignal(argument, 10), -1);
}

TEST(SftpService, IsRunningAsksForTheDaemonOfThePort)
{
    LayOutSftpUnit({{"runsftp", "yes"}});
    // On port 22 (no sftpPort), the check looks for /usr/sbin/sshd.
    EXPECT_EQ(QORVSFTPIsRunning(), 0);
    pid_t sshd = fixture::DaemonChild({"/usr/sbin/sshd"});
    EXPECT_EQ(QORVSFTPIsRunning(), 1);

    LayOutSftpUnit({{"runsftp", "yes"}, {"sftpPort", "2222"}});
    // On port 2222, the running sshd no longer counts; /usr/sbin/sftpd does.
    EXPECT_EQ(QORVSFTPIsRunning(), 0);
    pid_t sftpd = fixture::DaemonChild({"/usr/sbin/sftpd"});
    EXPECT_EQ(QORVSFTPIsRunning(), 1);

    LayOutSftpUnit({{"runsftp", "no"}, {"sftpPort", "2222"}});
    // With runsftp set to no, the answer is 0 even though sftpd still runs.
    EXPECT_EQ(QORVSFTPIsRunning(), 0);
    fixture::ChildEndSignal(sshd, 0);
    fixture::ChildEndSignal(sftpd, 0);
}

} // namespace
