// Migrations of the time settings and the scheduled jobs: the NTP switch
// through its two renames, the NTP configuration reduced to one preferred
// server, the old default server replaced, the crontab's obsolete and
// share-to-share jobs, the automatic update's random job, the time zone
// applied again and the old power-on keys turned into the power schedule.
// Each case runs the real updater from a row's build over the migrated
// system with a few old files and compares every configuration folder with
// the hand-written tree it should leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <regex>
#include <sstream>

#include "fixture_hardware.h"
#include "fixture_service.h"
#include "fixture_tree.h"

namespace
{

// The migrated system's crontab with further lines.
std::string Crontab(const std::string &lines, const std::string &attributes = "")
{
    // The body is escaped because the directive carries esc, so each backslash-t written here
    // becomes a tab, and callers' lines must use the same form. The attributes follow esc on the
    // directive line: "0600" sets the mode, and "noeol" leaves the last line without a line feed.
    return "@@ file /etc/crontab esc " + attributes +
           "\n"
           "MAILTO=\"\"\n"
           "PATH=/sbin:/bin:/usr/sbin:/usr/bin\n"
           "#minute\\thour\\tmday\\tmonth\\twday\\twho\\tcommand\n"
           "0\\t0\\t*\\t*\\t*\\troot\\t/usr/qorv/bin/qorvlogrotate\n"
           "30\\t3\\t*\\t*\\t0\\troot\\t/usr/qorv/bin/qorvcheckpkg\n" +
           lines;
}

// The migrated system's NTP configuration with the server named.
std::string NtpConf(const std::string &server, const std::string &lines = "")
{
    // The server argument only fills the last restrict line, and every server line comes from the
    // lines argument. Cases pass the same server to old and expected, so only the appended lines
    // can differ.
    return "@@ file /etc/ntp.conf\n"
           "restrict default noquery notrust nomodify\n"
           "restrict -6 default noquery notrust nomodify\n"
           "restrict 127.0.0.1\n"
           "restrict -6 ::1\n"
           "restrict " +
           server + "\n" + lines;
}

} // namespace

TEST(TimeMigrations, NtpClientSwitchMovesThroughBothKeys)
{
    // The row 2519 case must remove this job, so its expected crontab is the base one.
    const std::string ntpdateJob = "5\\t*/4\\t*\\t*\\t*\\troot\\t/usr/sbin/ntpdate -b pool.ntp.org\n";
    // A key written as -name in a keys block is absent, so -run_ntp_client is present after the
    // run only if the run wrote it. Row 2615 writes run_ntp_server="no" even when no run_ntpd
    // exists, and logs the failed read. In the last case /etc/crontab is a folder. The run exits
    // with 255 and logs err=-1, but it keeps the key rename it had already made.
    fixture::CheckMigrationCases({
        {.name = "from before the daemon: run_ntpdate becomes run_ntp_client, its crontab job goes",
         .build = 2519,
         .old = "@@ keys /etc/qorvinfo.conf\n-run_ntp_client\nrun_ntpdate=\"no\"\n" + Crontab(ntpdateJob),
         .expected = "@@ keys /etc/qorvinfo.conf\n-run_ntpdate\nrun_ntp_client=\"no\"\n" + Crontab(""),
         .logged = {"updater: UpdateNtpToNtpd, err=0"},
         .notLogged = {"Failed to get run_ntpdate", "Failed to get run_ntpd"}},
        {.name = "from the daemon's release: run_ntpd moves, the NTP server is switched off",
         .build = 2615,
         .old = "@@ keys /etc/qorvinfo.conf\n-run_ntp_client\nrun_ntp_server=\"yes\"\nrun_ntpd=\"yes\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\n-run_ntpd\nrun_ntp_server=\"no\"\nrun_ntp_client=\"yes\"\n"},
        {.name = "no old switch: only the server is switched off",
         .build = 2615,
         .old = "@@ keys /etc/qorvinfo.conf\nrun_ntp_server=\"yes\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\nrun_ntp_server=\"no\"\n",
         .logged = {"Failed to get run_ntpd in /etc/qorvinfo.conf. [0x2000"}},
        {.name = "a crontab that cannot be rewritten fails the first rename's row, after the key moved",
         .build = 2519,
         .old = "@@ keys /etc/qorvinfo.conf\nrun_ntpdate=\"yes\"\n@@ absent /etc/crontab\n@@ dir /etc/crontab\n",
         .expected = "@@ keys /etc/qorvinfo.conf\n-run_ntpdate\n",
         .exitCode = 255,
         .logged = {"Failed to remove ntpdate in /etc/crontab.", "updater: UpdateNtpToNtpd, err=-1",
                    "update config for version: 2520"}},
    });
}

TEST(TimeMigrations, NtpConfigurationKeepsOnePreferredServer)
{
    // None of these lines is left in any expected file, whether or not a server line could be
    // read.
    const std::string oldLines = "driftfile /var/lib/ntp/drift\n"
                                 "logfile /var/log/ntpd.log\n"
                                 "fudge 127.127.1.0 stratum 10\n";
    fixture::CheckMigrationCases({
        {.name = "two servers, none preferred: the first is kept, preferred, at the end",
         .build = 2636,
         .old = "@@ file /etc/ntp.conf 0640 0:4\n" + oldLines +
                "server time.example.org iburst\n"
                "restrict 127.0.0.1\n"
                "server ntp2.example.net\n"
                "# server commented.example\n",
         .expected = "@@ file /etc/ntp.conf 0640 0:4\n"
                     "restrict 127.0.0.1\n"
                     "# server commented.example\n"
                     "server time.example.org iburst prefer\n"},
        {.name = "the preferred line is kept and the other servers go",
         .build = 2636,
         .old = NtpConf("ntp1.example", "server ntp1.example\nserver ntp2.example prefer\nserver ntp3.example\n"),
         .expected = NtpConf("ntp1.example", "server ntp2.example prefer\n")},
        {.name = "no server: the local clock",
         .build = 2636,
         .old = NtpConf("pool.ntp.org", oldLines),
         .expected = NtpConf("pool.ntp.org", "server 127.127.1.0 prefer\n")},
        {.name = "a server line too long to read: every server line stays",
         .build = 2636,
         .old = NtpConf("pool.ntp.org", oldLines + "server " + std::string(130, 'n') + ".example\nserver b.example\n"),
         .expected = NtpConf("pool.ntp.org", "server " + std::string(130, 'n') + ".example\nserver b.example\n"),
         .logged = {"Failed to get server line in /etc/ntp.conf.[0x0100",
                    "Kept the server lines of /etc/ntp.conf: no preferred line could be read"}},
        {.name = "no NTP configuration", .build = 2636, .old = "@@ absent /etc/ntp.conf\n"},
    });
}

TEST(TimeMigrations, OldDefaultServerIsReplaced)
{
    auto ntpDaemon = [] {
        fixture::ServiceTool(std::string(fixture::kRcDir) + "S23ntpd.sh");
        fixture::ClearServiceLog();
    };
    auto restarted = [] { EXPECT_EQ(fixture::ServiceLog(), std::vector<std::string>{"S23ntpd.sh restart"}); };
    auto notRestarted = [] { EXPECT_EQ(fixture::ServiceLog(), std::vector<std::string>{}); };
    // time.nist.gov becomes pool.ntp.org in qorvinfo.conf and in both ntp.conf lines, and the
    // daemon restarts once. With the client off, the run logs that NTP does not run, still reports
    // err 0 and changes nothing. The last case reads both names from /etc.defaults/migration.conf.
    fixture::CheckMigrationCases({
        {.name = "the old default becomes the pool, the daemon restarts",
         .build = 1568,
         .old = "@@ keys /etc/qorvinfo.conf\nntpdate_server=\"time.nist.gov\"\n" +
                NtpConf("time.nist.gov", "server time.nist.gov prefer\n"),
         .expected = "@@ keys /etc/qorvinfo.conf\nntpdate_server=\"pool.ntp.org\"\n" +
                     NtpConf("pool.ntp.org", "server pool.ntp.org prefer\n"),
         .logged = {"UpdateNTPServer, err: 0"},
         .setUp = ntpDaemon,
         .afterRun = restarted},
        {.name = "a server of the user's own stays",
         .build = 1568,
         .old = "@@ keys /etc/qorvinfo.conf\nntpdate_server=\"ntp.example.com\"\n",
         .setUp = ntpDaemon,
         .afterRun = notRestarted},
        {.name = "the client off: nothing changes",
         .build = 1568,
         .old = "@@ keys /etc/qorvinfo.conf\nrun_ntp_client=\"no\"\nntpdate_server=\"time.nist.gov\"\n" +
                NtpConf("time.nist.gov", "server 127.127.1.0 prefer\n"),
         .logged = {"NTP doesn't run", "UpdateNTPServer, err: 0"},
         .setUp = ntpDaemon,
         .afterRun = notRestarted},
        {.name = "both names are settings",
         .build = 1568,
         .old = "@@ file /etc.defaults/migration.conf\n"
                "ntp_server_old_default=\"ntp.old.example\"\n"
                "ntp_server_default=\"ntp.new.example\"\n"
                "@@ keys /etc/qorvinfo.conf\nntpdate_server=\"ntp.old.example\"\n" +
                NtpConf("ntp.old.example", "server ntp.old.example prefer\n"),
         .expected = "@@ keys /etc/qorvinfo.conf\nntpdate_server=\"ntp.new.example\"\n" +
                     NtpConf("ntp.new.example", "server ntp.new.example prefer\n"),
         .setUp = ntpDaemon,
         .afterRun = restarted},
    });
}

TEST(TimeMigrations, ObsoleteCrontabJobsGo)
{
    // The pattern *.html alone does not decide removal: the rm job goes while the find job naming
    // the same files stays. The file keeps mode 0600. A vacuumdb job with other arguments and no
    // final line feed is still removed, and the rewritten file ends with a line feed.
    fixture::CheckMigrationCases({
        {.name = "the vacuum and log jobs go, the others stay with the file's mode",
         .build = 2636,
         .old = Crontab("0\\t4\\t*\\t*\\t*\\troot\\t/usr/qorv/pgsql/bin/vacuumdb -a -z\n"
                        "10\\t4\\t*\\t*\\t*\\troot\\t/bin/rm -f /var/log/*.html\n"
                        "20\\t4\\t*\\t*\\t*\\troot\\t/usr/bin/find /var/log -name '*.html'\n",
                        "0600"),
         .expected = Crontab("20\\t4\\t*\\t*\\t*\\troot\\t/usr/bin/find /var/log -name '*.html'\n", "0600"),
         .logged = {"UpdateCrondConf"}},
        {.name = "a crontab without an end of line loses its last job",
         .build = 2636,
         .old = Crontab("0\\t4\\t*\\t*\\t*\\troot\\t/usr/qorv/pgsql/bin/vacuumdb -a", "noeol"),
         .expected = Crontab("")},
        {.name = "no crontab stays without one", .build = 2636, .old = "@@ absent /etc/crontab\n"},
        {.name = "a crontab that cannot be read stays",
         .build = 2636,
         .old = "@@ absent /etc/crontab\n@@ dir /etc/crontab\n",
         .logged = {"Failed to remove vacuumdb from crontab."}},
    });
}

TEST(TimeMigrations, ShareToShareJobsLeaveTheCrontab)
{
    std::optional<fixture::SignalDaemon> crond;
    // support_s2s in the defaults file enables the step. The section No job has no crontab line,
    // and the first case still expects err 0.
    const std::string tasks = "@@ keys /etc.defaults/qorvinfo.conf\nsupport_s2s=\"yes\"\n"
                              "@@ file /usr/qorv/etc/S2STask.conf\n"
                              "[Photos]\nsrc=/volume1/photo\n"
                              "[Daily backup]\nsrc=/volume1/homes\n"
                              "[No job]\nsrc=/volume1/music\n";
    // A job matches a task by the quoted name after sync, so Photos and Daily backup go and Other
    // stays.
    const std::string jobs = "0\\t1\\t*\\t*\\t*\\troot\\t/usr/qorv/bin/s2s_syncer sync \"Photos\"\n"
                             "0\\t2\\t*\\t*\\t1,3\\troot\\t/usr/qorv/bin/s2s_syncer sync \"Daily backup\"\n"
                             "0\\t5\\t*\\t*\\t*\\troot\\t/usr/qorv/bin/s2s_syncer sync \"Other\"\n";
    // In the second case the later keys block removes support_s2s after tasks set it. The step
    // then does not even log, and the crontab stays whole.
    fixture::CheckMigrationCases({
        {.name = "the jobs of the tasks go, a job of no task stays; cron is told",
         .build = 1587,
         .old = tasks + Crontab(jobs),
         .expected = Crontab("0\\t5\\t*\\t*\\t*\\troot\\t/usr/qorv/bin/s2s_syncer sync \"Other\"\n"),
         .logged = {"UpdateDelS2SEntryFromCrontab, err: 0"},
         .setUp = [&crond] { crond.emplace("/var/run/crond.pid"); },
         // Signals of one kind sent close together may arrive as one.
         .afterRun =
             [&crond] {
                 std::vector<int> signals = crond->Signals();
                 EXPECT_FALSE(signals.empty());
                 // Comparing the SIGHUP count with the total rejects any other signal and allows
                 // any number of SIGHUPs.
                 EXPECT_EQ(std::count(signals.begin(), signals.end(), SIGHUP), static_cast<long>(signals.size()));
             },
         .tearDown = [&crond] { crond.reset(); }},
        {.name = "a model without the sync service keeps the jobs",
         .build = 1587,
         .old = tasks + "@@ keys /etc.defaults/qorvinfo.conf\n-support_s2s\n" + Crontab(jobs),
         .notLogged = {"UpdateDelS2SEntryFromCrontab"}},
        {.name = "no task file",
         .build = 1587,
         .old = "@@ keys /etc.defaults/qorvinfo.conf\nsupport_s2s=\"yes\"\n",
         .logged = {"Not found S2S tasks!!", "UpdateDelS2SEntryFromCrontab, err: 0"}},
    });
}

TEST(TimeMigrations, AutomaticUpdateGetsARandomWeeklyJob)
{
    const std::string command = "/usr/bin/php -n -d safe_mode_exec_dir='' /usr/qorv/bin/autoupdate.php";
    // The job the run drew: two weekdays three days apart, a single hour, a
    // minute. The crontab must be the expected one with that line where the
    // expected tree has the marker line.
    auto drawn = [command](const fixture::Tree &after, fixture::Tree &expected) {
        const std::string &crontab = after.at("/etc/crontab").data;
        // The pattern allows minute 0 to 59, hour 0 to 23, and weekday pairs 1,4, 2,5 or 3,6. A
        // backslash is put before each dot, star and dollar sign of the command, so they match
        // only themselves. ECMAScript ^ matches only at the start of the text, so (^|\n) lets the
        // job sit on any line. Example: 17, 23, 3,6 fits, with 17 matched by [1-5][0-9] and 23 by
        // 2[0-3].
        std::regex job("(^|\n)([0-9]|[1-5][0-9])\t([0-9]|1[0-9]|2[0-3])\t\\*\t\\*\t(1,4|2,5|3,6)\troot\t" +
                       std::regex_replace(command, std::regex(R"([.*$])"), R"(\$&)") + "\n");
        std::smatch match;
        ASSERT_TRUE(std::regex_search(crontab, match, job)) << "no job of the drawn form in:\n" << crontab;
        // Drops the line feed the first group may have taken from the line before, and keeps the
        // job's own line feed.
        std::string line = match.str(0).substr(match.str(1).size());
        std::string &want = expected.at("/etc/crontab").data;
        size_t marker = want.find("DRAWN\n");
        ASSERT_NE(marker, std::string::npos);
        // Six characters are DRAWN and its line feed, so the job takes exactly the marker's place
        // and the rest of the file is compared as written.
        want.replace(marker, 6, line);
    };
    // A daily 3:00 job is replaced where it stood, before /bin/true. A job already in the drawn
    // form keeps its time, so that case needs no chosen hook. The value "Yes" switches nothing on.
    fixture::CheckMigrationCases({
        {.name = "switched on: a job is appended",
         .build = 2156,
         .old = "@@ keys /etc/qorvinfo.conf\nrunAutoupdateKXM=\"yes\"\n",
         .expected = Crontab("DRAWN\n"),
         .chosen = drawn},
        {.name = "a job of an older form is replaced in its place",
         .build = 2156,
         .old = "@@ keys /etc/qorvinfo.conf\nrunAutoupdateKXM=\"yes\"\n" +
                Crontab("0\\t3\\t*\\t*\\t*\\troot\\t" + command + "\n0\\t4\\t*\\t*\\t*\\troot\\t/bin/true\n"),
         .expected = Crontab("DRAWN\n0\\t4\\t*\\t*\\t*\\troot\\t/bin/true\n"),
         .chosen = drawn},
        {.name = "a job of the drawn form keeps its time",
         .build = 2156,
         .old = "@@ keys /etc/qorvinfo.conf\nrunAutoupdateKXM=\"yes\"\n" +
                Crontab("17\\t23\\t*\\t*\\t3,6\\troot\\t" + command + "\n")},
        {.name = "\"Yes\" is not \"yes\"",
         .build = 2156,
         .old = "@@ keys /etc/qorvinfo.conf\nrunAutoupdateKXM=\"Yes\"\n"},
        {.name = "switched off", .build = 2156, .old = "@@ keys /etc/qorvinfo.conf\nrunAutoupdateKXM=\"no\"\n"},
    });
}

TEST(TimeMigrations, TimeZoneIsAppliedAgain)
{
    // The log shows the configured zone is Taipei. All three zone files are rewritten from it
    // although they held UTC, and the clock file gets UTC=true. In the second case the zone list
    // lacks Taipei, the short form cannot be found, and no file changes, /etc/TZ included.
    fixture::CheckMigrationCases({
        {.name = "stale zone files are written again from the configured zone",
         .build = 2636,
         .old = "@@ copy /etc/localtime /usr/share/zoneinfo/Etc/UTC\n"
                "@@ file /etc/TZ\nUTC0\n"
                "@@ file /etc/sysconfig/clock\nZONE=Timezone/UTC\nUTC=false\nARC=false\n",
         .expected = "@@ copy /etc/localtime /usr/share/zoneinfo/Asia/Taipei\n"
                     "@@ file /etc/TZ\nCST-8\n"
                     "@@ file /etc/sysconfig/clock\nZONE=Timezone/Taipei\nUTC=true\nARC=false\n",
         .logged = {"update zoneinfo: Taipei"}},
        {.name = "a zone the zone list lacks keeps its short form",
         .build = 2636,
         .old = "@@ file /usr/share/zoneinfo/Timezone/tzlist\nAmsterdam=CET-1CEST,M3.5.0,M10.5.0/3\n"
                "@@ file /etc/TZ\nCST-8 (old)\n",
         .logged = {"Failed to get the short zone [Taipei]"}},
    });
}

TEST(TimeMigrations, PowerOnKeysAndPowerOffJobBecomeThePowerSchedule)
{
    // The model supports automatic power-on and its BIOS confirms it.
    auto bios = [] { fixture::BiosDevice({{3, 1}}); };
    // Packs one entry as the decimal value of enabled<<24 | weekdays<<16 | hour<<8 | minute.
    // Example: entry(1, 0x41, 8, 15) is 0x0141080F, which is written as 21039119.
    auto entry = [](int enabled, int wdays, int hour, int minute) {
        return std::to_string((enabled << 24) | (wdays << 16) | (hour << 8) | minute) + "\n";
    };
    const std::string model = "@@ keys /etc.defaults/qorvinfo.conf\nsupport_auto_poweron=\"yes\"\n";
    // The seven flags after the time set mask bits 0 to 6 in order, so 8:15,1,0,0,0,0,0,1 gives
    // bits 0 and 6, which is 0x41. Crontab weekdays 1,2,3,4,5 give 0x3E, so flag i and weekday i
    // share bit i. Hour 25 and minute 70 come out as 0. An entry holding only a time is left out.
    // A disabled entry is still written, with enabled set to 0.
    fixture::CheckMigrationCases({
        {.name = "hour 25 and minute 70 read as 0:00; a date of only a time is skipped; the poweroff job",
         .event = "before_dazev_start",
         .build = 1311,
         .old = model +
                "@@ keys /etc/qorvinfo.conf\n"
                "auto_poweron_enable1=\"yes\"\nauto_poweron_date1=\"25:70,0,1,0,0,0,0,0\"\n"
                "auto_poweron_enable2=\"yes\"\nauto_poweron_date2=\"7:30\"\n" +
                Crontab("0\\t22\\t*\\t*\\t1,2,3,4,5\\troot\\t/sbin/poweroff\n"),
         .expected = "@@ file /etc/power_sched.conf\n[Power On schedule]\n" + entry(1, 0x02, 0, 0) +
                     "[Power Off schedule]\n" + entry(1, 0x3E, 22, 0),
         .logged = {"UpdateSchedPowerConfig, err=0"},
         .setUp = bios},
        {.name = "two entries, the second off",
         .event = "before_dazev_start",
         .build = 1311,
         .old = model + "@@ keys /etc/qorvinfo.conf\n"
                        "auto_poweron_enable1=\"yes\"\nauto_poweron_date1=\"8:15,1,0,0,0,0,0,1\"\n"
                        "auto_poweron_enable2=\"no\"\nauto_poweron_date2=\"23:59,0,1,1,1,1,1,0\"\n",
         .expected = "@@ file /etc/power_sched.conf\n[Power On schedule]\n" + entry(1, 0x41, 8, 15) +
                     entry(0, 0x3E, 23, 59) + "[Power Off schedule]\n",
         .setUp = bios},
        {.name = "without automatic power-on there is nothing to convert",
         .event = "before_dazev_start",
         .build = 1311,
         .old = "@@ keys /etc/qorvinfo.conf\n"
                "auto_poweron_enable1=\"yes\"\nauto_poweron_date1=\"8:15,1,0,0,0,0,0,1\"\n",
         .notLogged = {"UpdateSchedPowerConfig"}},
    });
}
