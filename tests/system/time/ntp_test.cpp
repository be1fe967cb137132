// NTP settings: the keys of "/etc/qorvinfo.conf", the lines of
// "/etc/ntp.conf" and the restart of the NTP daemon.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>

#include "fixture.h"
#include "lock_holder.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_time.h"

namespace
{

// The daemon's start script; SetUp replaces it with a fake tool, so each restart shows up as a
// recorded call and no daemon runs.
const std::string kNtpConf = "/etc/ntp.conf";
const std::string kNtpd = "/usr/qorv/etc/rc.d/S23ntpd.sh";

// These are the four restrict lines that follow the server line whenever the server is off. They
// come in this order, and with the server on none of them are written.
const std::string kFixedRestricts = "restrict default noquery notrust nomodify\n"
                                    "restrict -6 default noquery notrust nomodify\n"
                                    "restrict 127.0.0.1\n"
                                    "restrict -6 ::1\n";

// Each test starts from a newly laid-out appliance, a faked daemon script and an ntp.conf holding
// a drift line and one server line, so every expected file text below is built on those two lines.
class Ntp : public testing::Test
{
  protected:
    void SetUp() override
    {
        fixture::LayOut(fixture::Appliance{});
        fixture::FakeTool(kNtpd);
        fixture::WriteFile(kNtpConf, "driftfile /var/lib/ntp/drift\nserver pool.ntp.example\n");
    }

    // Builds a zeroed record with the given switches and names. strncpy copies at most one byte
    // less than each field, and the memset has already zeroed that last byte, so a name too long
    // for its field is cut but still terminated. The backup name defaults to empty.
    QORVNTPCONF Conf(int client, const char *szServer, int server, const char *szBackup = "")
    {
        QORVNTPCONF conf;
        memset(&conf, 0, sizeof(conf));
        conf.bRunClient = client;
        conf.bRunServer = server;
        strncpy(conf.szServer, szServer, sizeof(conf.szServer) - 1);
        strncpy(conf.szServerBackup, szBackup, sizeof(conf.szServerBackup) - 1);
        return conf;
    }

    // The value of a key="value" line of "/etc/qorvinfo.conf".
    std::string Info(const std::string &key)
    {
        std::istringstream lines(fixture::ReadFile("/etc/qorvinfo.conf"));
        std::string line;
        std::string prefix = key + "=\"";
        while (std::getline(lines, line)) {
            // A line counts only if it starts with the key, an equals sign and a quote, and ends
            // in a quote after that. For ntpdate_server="" the prefix is 16 characters, so
            // substr(16, 17 - 16 - 1) returns an empty value.
            if (line.compare(0, prefix.size(), prefix) == 0 && line.size() > prefix.size() && line.back() == '"') {
                return line.substr(prefix.size(), line.size() - prefix.size() - 1);
            }
        }
        // This tells a key that was never written apart from one written empty, which the tests
        // after failed changes rely on.
        return "<absent>";
    }

    // Counts the calls of the fake daemon script since SetUp; a successful set is expected to add
    // exactly one.
    size_t Restarts() { return fixture::ToolCalls(kNtpd).size(); }
};

} // namespace

TEST_F(Ntp, GetReadsSwitchesWithoutCaseAndTextsAsStored)
{
    // Only "yes" in any letter case turns the client on. Anything else, "yes please" and a missing
    // key included, reads 0, while the other four keys stay the same in every case.
    const struct {
        const char *szClient; // nullptr: key absent
        int32_t client;
    } cases[] = {{"yes", 1}, {"YES", 1}, {"Yes", 1}, {"no", 0}, {"yes please", 0}, {nullptr, 0}};
    for (const auto &c : cases) {
        fixture::Appliance a;
        if (c.szClient) {
            a.info["run_ntp_client"] = c.szClient;
        }
        a.info["run_ntp_server"] = "yes";
        a.info["ntpdate_period"] = "daily";
        a.info["ntpdate_server"] = "time.example.com";
        a.info["ntpdate_server_backup"] = "time2.example.com";
        fixture::LayOut(a);
        QORVNTPCONF conf;
        // Filling the record with a non-zero byte pattern first shows that QORVNtpGet writes each
        // field, including those whose keys are absent.
        memset(&conf, 0x5A, sizeof(conf));
        ASSERT_EQ(QORVNtpGet(&conf), 1);
        EXPECT_EQ(conf.bRunClient, c.client) << (c.szClient ? c.szClient : "absent");
        EXPECT_EQ(conf.bRunServer, 1);
        EXPECT_STREQ(conf.szPeriod, "daily");
        EXPECT_STREQ(conf.szServer, "time.example.com");
        EXPECT_STREQ(conf.szServerBackup, "time2.example.com");
    }

    // Absent texts, and one too long for its field, read empty.
    fixture::Appliance a;
    a.info["ntpdate_period"] = "every-other-week";
    fixture::LayOut(a);
    QORVNTPCONF conf;
    memset(&conf, 0x5A, sizeof(conf));
    ASSERT_EQ(QORVNtpGet(&conf), 1);
    EXPECT_EQ(conf.bRunClient, 0);
    EXPECT_EQ(conf.bRunServer, 0);
    EXPECT_STREQ(conf.szPeriod, "");
    EXPECT_STREQ(conf.szServer, "");
    EXPECT_STREQ(conf.szServerBackup, "");

    EXPECT_EQ(QORVNtpGet(nullptr), -1);
}

// A caller that gets -1 reads the error record to tell a refused argument
// from a held lock.
TEST_F(Ntp, GetWithoutRecordSaysBadParameter)
{
    // Clearing the code first proves that the refused call itself sets ERR_BAD_PARAMETER.
    QLIBCErrSetCode(ERR_NONE);
    EXPECT_EQ(QORVNtpGet(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST_F(Ntp, NullRecordRunsTheLocalClockAndClosesTheServer)
{
    ASSERT_EQ(QORVNtpSetEx(nullptr), QORV_NTP_OK);
    EXPECT_EQ(fixture::ReadFile(kNtpConf), "driftfile /var/lib/ntp/drift\nserver 127.127.1.0\n" + kFixedRestricts);
    EXPECT_EQ(Info("run_ntp_client"), "no");
    EXPECT_EQ(Info("run_ntp_server"), "no");
    EXPECT_EQ(Info("ntpdate_server"), "");
    EXPECT_EQ(Info("ntpdate_server_backup"), "");
    ASSERT_EQ(Restarts(), 1u);
    EXPECT_EQ(fixture::ToolCalls(kNtpd)[0], std::vector<std::string>{"restart"});
}

TEST_F(Ntp, ClientWithServerOffThenServerOn)
{
    fixture::Appliance a;
    a.info["ntpdate_period"] = "daily";
    fixture::LayOut(a);
    // Conf leaves szPeriod empty, so the period keeping its laid-out value shows that a set never
    // writes ntpdate_period.
    QORVNTPCONF conf = Conf(1, "time.example.com", 0, "time2.example.com");
    ASSERT_EQ(QORVNtpSetEx(&conf), QORV_NTP_OK);
    // With the server off, a restrict line naming the chosen server comes after the fixed four.
    EXPECT_EQ(fixture::ReadFile(kNtpConf), "driftfile /var/lib/ntp/drift\nserver time.example.com\n" + kFixedRestricts +
                                               "restrict time.example.com\n");
    EXPECT_EQ(Info("run_ntp_client"), "yes");
    EXPECT_EQ(Info("run_ntp_server"), "no");
    EXPECT_EQ(Info("ntpdate_server"), "time.example.com");
    EXPECT_EQ(Info("ntpdate_server_backup"), "time2.example.com");
    EXPECT_EQ(Info("ntpdate_period"), "daily") << "the period is not written";

    // Again with the same settings: nothing doubles.
    ASSERT_EQ(QORVNtpSet(&conf), QORV_NTP_OK);
    // A second set rewrites the same lines instead of appending, so the file is unchanged byte for
    // byte.
    EXPECT_EQ(fixture::ReadFile(kNtpConf), "driftfile /var/lib/ntp/drift\nserver time.example.com\n" + kFixedRestricts +
                                               "restrict time.example.com\n");

    // The server switched on: every restrict line goes.
    conf = Conf(1, "ntp.example.org", 1);
    ASSERT_EQ(QORVNtpSetEx(&conf), QORV_NTP_OK);
    EXPECT_EQ(fixture::ReadFile(kNtpConf), "driftfile /var/lib/ntp/drift\nserver ntp.example.org\n");
    EXPECT_EQ(Info("run_ntp_server"), "yes");
    // There are three restarts, one for each of the two QORVNtpSetEx calls and one for the
    // QORVNtpSet call, so a set with unchanged settings still restarts the daemon.
    EXPECT_EQ(Restarts(), 3u);
}

TEST_F(Ntp, UpdateConfReplacesAppendsAndDeletes)
{
    fixture::WriteFile(kNtpConf, "# servers\nserver a\nserver b\nlogfile /var/log/ntp\n");
    // The key is matched at the start of a non-comment line, and the new text replaces the whole
    // line.
    EXPECT_EQ(QORVTimeUpdateConf("server", "server c prefer"), 0);
    EXPECT_EQ(fixture::ReadFile(kNtpConf), "# servers\nserver c prefer\nserver b\nlogfile /var/log/ntp\n")
        << "the first matching line only, comments never match";
    // With no fudge line present, the new one is appended at the end. A null text then deletes the
    // logfile line.
    EXPECT_EQ(QORVTimeUpdateConf("fudge", "fudge 127.127.1.0 stratum 10"), 0);
    EXPECT_EQ(QORVTimeUpdateConf("logfile", nullptr), 0);
    EXPECT_EQ(QORVTimeUpdateConf("driftfile", nullptr), 0) << "no matching line is no failure";
    EXPECT_EQ(fixture::ReadFile(kNtpConf), "# servers\nserver c prefer\nserver b\nfudge 127.127.1.0 stratum 10\n");

    // A matching line longer than the line buffer is still found and replaced.
    std::string longLine = "server " + std::string(200, 'x') + ".example.com";
    // The line is 7 + 200 + 12 = 219 characters, and all of it is replaced, leaving one line.
    fixture::WriteFile(kNtpConf, longLine + "\n");
    EXPECT_EQ(QORVTimeUpdateConf("server", "server short"), 0);
    EXPECT_EQ(fixture::ReadFile(kNtpConf), "server short\n");

    // Setting code 0 first shows that ERR_BAD_PARAMETER comes from the null key.
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVTimeUpdateConf(nullptr, "x"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);

    // Without "/etc/ntp.conf" a line cannot be looked for.
    unlink(kNtpConf.c_str());
    EXPECT_EQ(QORVTimeUpdateConf("server", "server a"), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to get line in ntp.conf (0x900)"));
}

// The keys are written before the restart, so a settings file that cannot be rewritten fails the
// set with QORV_NTP_FAIL and the daemon script is never called.
TEST_F(Ntp, FailedKeyWriteFailsAndDoesNotRestart)
{
    // A settings file that cannot be rewritten (a folder in its place).
    unlink("/etc/qorvinfo.conf");
    fixture::MakeDirs("/etc/qorvinfo.conf");
    QORVNTPCONF conf = Conf(1, "time.example.com", 0);
    EXPECT_EQ(QORVNtpSetEx(&conf), QORV_NTP_FAIL);
    EXPECT_EQ(Restarts(), 0u);
    fixture::RemoveTree("/etc/qorvinfo.conf");
}

TEST_F(Ntp, FailedLineChangesGiveTheirResults)
{
    // "/etc/ntp.conf" a folder: no line can be read or written.
    unlink(kNtpConf.c_str());
    fixture::MakeDirs(kNtpConf);
    QORVNTPCONF conf = Conf(1, "time.example.com", 0);
    // A record and a null record fail with different codes, so a caller can tell which kind of
    // change failed. In both cases the line change comes before the keys, so no key is written.
    EXPECT_EQ(QORVNtpSetEx(&conf), QORV_NTP_FAIL);
    EXPECT_EQ(QORVNtpSetEx(nullptr), QORV_NTP_LOCAL_FAIL);
    EXPECT_EQ(Restarts(), 0u);
    EXPECT_EQ(Info("run_ntp_client"), "<absent>") << "the change stopped before the keys";
    fixture::RemoveTree(kNtpConf);
}

TEST_F(Ntp, ServerNamesThatWouldAddLinesOrWordsAreRefused)
{
    std::string before = fixture::ReadFile(kNtpConf);
    // The first name would start a new line, the second would add words and the third would split
    // on a tab. Each is refused both as the server and as the backup.
    for (const char *szServer : {"time.example.com\nrestrict default", "time.example.com mask 0.0.0.0", "a\tb"}) {
        QORVNTPCONF conf = Conf(1, szServer, 0);
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVNtpSetEx(&conf), QORV_NTP_FAIL) << szServer;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
        conf = Conf(1, "time.example.com", 0, szServer);
        EXPECT_EQ(QORVNtpSetEx(&conf), QORV_NTP_FAIL) << "backup " << szServer;
    }
    // Nothing is written and nothing restarted, so the name check runs before any file is touched.
    EXPECT_EQ(fixture::ReadFile(kNtpConf), before);
    EXPECT_EQ(Info("ntpdate_server"), "<absent>");
    EXPECT_EQ(Restarts(), 0u);
}

TEST_F(Ntp, HeldInfoLockGivesMinusFour)
{
    // Another holder keeps the info lock exclusively, so the set returns QORV_NTP_LOCK_FAIL before
    // ntp.conf is changed.
    locktest::Holder holder(QLIB_LOCK_QORVINFO | QLIB_LOCK_EXCLUSIVE);
    ASSERT_TRUE(holder.Held());
    std::string before = fixture::ReadFile(kNtpConf);
    EXPECT_EQ(QORVNtpSetEx(nullptr), QORV_NTP_LOCK_FAIL);
    EXPECT_EQ(fixture::ReadFile(kNtpConf), before);
    EXPECT_EQ(Restarts(), 0u);
}
