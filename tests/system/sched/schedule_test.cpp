// Command schedules in "/etc/crontab": the line a record writes and what a
// line reads back as, replacing and removing a job among others, the
// records and lines refused, and the cron daemon's signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_hardware.h"
#include "qlib_err.h"
#include "qorv_sched.h"

namespace
{

const std::string kCrontab = "/etc/crontab";
// These lines, including a variable and a comment, must survive every write unchanged and in their
// order.
const std::string kOtherJobs = "SHELL=/bin/sh\n"
                               "# m h dom mon dow user command\n"
                               "0\t4\t*\t*\t*\troot\t/usr/qorv/bin/rotate-logs\n"
                               "15\t2\t*\t*\t0\troot\t/usr/qorv/bin/backup-config --all\n";

// The record is zero-filled, so iRunCount and the unused command bytes start at 0. snprintf cuts
// an overlong command to szCommand's size minus one and always ends it with a NUL.
QORVSCHEDULE Record(int mask, int start, int interval, int end, int minute, const std::string &command)
{
    QORVSCHEDULE sched = {};
    sched.iWdayMask = mask;
    sched.iStartHour = start;
    sched.iHourInterval = interval;
    sched.iEndHour = end;
    sched.iMinute = minute;
    (void)snprintf(sched.szCommand, sizeof(sched.szCommand), "%s", command.c_str());
    return sched;
}

TEST(Schedule, RecordsWriteTheirLineAndReadBack)
{
    struct Case {
        const char *what;
        QORVSCHEDULE sched;
        const char *line;
        // The read-back fields are what Get returns. Mask bit n stands for cron weekday n: 62 sets
        // bits 1 to 5, and 0x41 sets bits 0 and 6. Bit 7 of 0xff is not written, so that mask
        // reads back as 127. runCount counts the run hours per day: 8-20/4 runs at 8, 12, 16 and
        // 20, so 4.
        int readMask, readInterval, runCount;
    } cases[] = {
        {"every day at 03:30", Record(127, 3, 0, 3, 30, "/usr/bin/nightly"), "30\t3\t*\t*\t*\troot\t/usr/bin/nightly",
         127, 0, 1},
        {"8-20 every 4 hours, Monday to Friday", Record(62, 8, 4, 20, 0, "/usr/bin/poll"),
         "0\t8-20/4\t*\t*\t1,2,3,4,5\troot\t/usr/bin/poll", 62, 4, 4},
        {"an interval with start equal to end", Record(0x41, 5, 2, 5, 15, "/usr/bin/weekend"),
         "15\t5\t*\t*\t0,6\troot\t/usr/bin/weekend", 0x41, 0, 1},
        {"a mask with bit 7 beside every day", Record(0xff, 0, 0, 0, 0, "/usr/bin/midnight"),
         "0\t0\t*\t*\t0,1,2,3,4,5,6\troot\t/usr/bin/midnight", 127, 0, 1},
    };
    // Each case starts from the same crontab; with bAdd 0 and no line for the command yet, the job
    // line is appended after the others.
    for (const Case &c : cases) {
        fixture::WriteFile(kCrontab, kOtherJobs);
        ASSERT_EQ(QORVScheduleSet(&c.sched, 0), 0) << c.what;
        EXPECT_EQ(fixture::ReadFile(kCrontab), kOtherJobs + c.line + "\n") << c.what;

        QORVSCHEDULE back;
        // The 0x5a fill makes any field Get leaves unwritten differ from its expected value.
        memset(&back, 0x5a, sizeof(back));
        ASSERT_EQ(QORVScheduleGet(c.sched.szCommand, &back), 1) << c.what;
        EXPECT_EQ(back.iWdayMask, c.readMask) << c.what;
        EXPECT_EQ(back.iStartHour, c.sched.iStartHour) << c.what;
        EXPECT_EQ(back.iEndHour, c.sched.iEndHour) << c.what;
        EXPECT_EQ(back.iHourInterval, c.readInterval) << c.what;
        EXPECT_EQ(back.iMinute, c.sched.iMinute) << c.what;
        EXPECT_EQ(back.iRunCount, c.runCount) << c.what;
        EXPECT_STREQ(back.szCommand, c.sched.szCommand) << c.what;
    }
}

TEST(Schedule, LinesReadAsTheCronFieldsSay)
{
    struct Case {
        const char *line;
        int ret;
        int mask, start, end, interval, runCount;
        const char *command;
        // log is text that syslog must hold after the read, or nullptr when nothing is checked.
        const char *log;
    } cases[] = {
        {"0\t1\t*\t*\t0,7\troot\t/bin/job", 1, 1, 1, 1, 0, 1, "/bin/job", nullptr},
        {"5\t1-23/2\t*\t*\t1,3,9\troot\t/bin/job", 1, 0x0a, 1, 23, 2, 12, "/bin/job", "wday field exceeded. : 9"},
        {"5 2 * * 1 root /bin/job --with args", 1, 2, 2, 2, 0, 1, "/bin/job", nullptr},
        {"0\t123\t*\t*\t*\troot\t/bin/job", -1, 0, 0, 0, 0, 0, nullptr, "hour field format error. : 123"},
        {"0\t25\t*\t*\t*\troot\t/bin/job", -1, 0, 0, 0, 0, 0, nullptr, "hour field exceeded. : "},
        {"0\t1-24/2\t*\t*\t*\troot\t/bin/job", -1, 0, 0, 0, 0, 0, nullptr, "hour field exceeded. : "},
        {"0\t1-x/2\t*\t*\t*\troot\t/bin/job", -1, 0, 0, 0, 0, 0, nullptr, "hour field format error. : 1-x/2"},
        {"30\t3\t/bin/job", -1, 0, 0, 0, 0, 0, nullptr, "wday or hours field from /etc/crontab is empty"},
    };
    // "0,7" sets only bit 0, so mask 1. "1,3,9" gives 0x0a and logs the 9. 1-23/2 runs at 1, 3,
    // ..., 23, so 12 times. Space-separated fields parse too, and szCommand takes only the first
    // word. 123 is a format error; 25, or 24 as a range end, exceeds the hours; "x" as a range end
    // is a format error; a line with too few fields is reported empty.
    for (const Case &c : cases) {
        fixture::WriteFile(kCrontab, std::string(c.line) + "\n");
        // The record is pre-filled so a refused line can be shown to have written nothing into it.
        QORVSCHEDULE sched = Record(0, 0, 0, 0, 0, "untouched");
        EXPECT_EQ(QORVScheduleGet("/bin/job", &sched), c.ret) << c.line;
        if (c.ret == 1) {
            EXPECT_EQ(sched.iWdayMask, c.mask) << c.line;
            EXPECT_EQ(sched.iStartHour, c.start) << c.line;
            EXPECT_EQ(sched.iEndHour, c.end) << c.line;
            EXPECT_EQ(sched.iHourInterval, c.interval) << c.line;
            EXPECT_EQ(sched.iRunCount, c.runCount) << c.line;
            EXPECT_STREQ(sched.szCommand, c.command) << c.line;
        } else {
            EXPECT_STREQ(sched.szCommand, "untouched") << "a refused line leaves the record: " << c.line;
        }
        if (c.log) {
            EXPECT_TRUE(fixture::SyslogHas("QORVScheduleGet(")) << c.line;
            EXPECT_TRUE(fixture::SyslogHas(c.log)) << c.line;
        }
    }

    QORVSCHEDULE sched;
    fixture::WriteFile(kCrontab, kOtherJobs);
    QLIBCErrSetCode(0);
    // A crontab without the command returns 0, not -1, and sets ERR_NOT_FOUND.
    EXPECT_EQ(QORVScheduleGet("/bin/job", &sched), 0) << "no line of the command";
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND);
}

TEST(Schedule, ReplacingOrRemovingAJobLeavesTheOthers)
{
    // The file starts with mode 0600, and the job line sits before a trailing comment.
    fixture::WriteFile(kCrontab, kOtherJobs + "10\t1\t*\t*\t*\troot\t/usr/bin/job\n" + "# the end\n", 0600);
    QORVSCHEDULE sched = Record(2, 6, 0, 6, 45, "/usr/bin/job");
    // With bAdd 0 the command's line is replaced in place, so the comment stays last.
    ASSERT_EQ(QORVScheduleSet(&sched, 0), 0);
    EXPECT_EQ(fixture::ReadFile(kCrontab), kOtherJobs + "45\t6\t*\t*\t1\troot\t/usr/bin/job\n# the end\n");
    struct stat st;
    ASSERT_EQ(stat(kCrontab.c_str(), &st), 0);
    // The rewrite sets mode 0644 whatever the old mode was.
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "cron reads a crontab of mode 0644";

    // bAdd 1 appends even beside the command's line.
    ASSERT_EQ(QORVScheduleSet(&sched, 1), 0);
    // The new line goes after the comment, so the job now has two lines.
    EXPECT_EQ(fixture::ReadFile(kCrontab),
              kOtherJobs + "45\t6\t*\t*\t1\troot\t/usr/bin/job\n# the end\n45\t6\t*\t*\t1\troot\t/usr/bin/job\n");

    // Removing takes the first line of the command; none left is no failure.
    ASSERT_EQ(QORVScheduleRemove("/usr/bin/job"), 0);
    ASSERT_EQ(QORVScheduleRemove("/usr/bin/job"), 0);
    EXPECT_EQ(fixture::ReadFile(kCrontab), kOtherJobs + "# the end\n");
    // With no line of the command left, remove still returns 0 and writes the same content.
    EXPECT_EQ(QORVScheduleRemove("/usr/bin/job"), 0);
    EXPECT_EQ(fixture::ReadFile(kCrontab), kOtherJobs + "# the end\n");
}

TEST(Schedule, LongJobLinesAreFoundAndReplaced)
{
    // A command of a few hundred bytes, set and replaced through the record.
    std::string command = "/usr/qorv/bin/qorvlocalbkp -a \"" + std::string(300, 'x') + "\"";
    fixture::WriteFile(kCrontab, kOtherJobs + "0\t1\t*\t*\t*\troot\t" + command + "\n");
    QORVSCHEDULE sched = Record(127, 22, 0, 22, 5, command);
    ASSERT_EQ(QORVScheduleSet(&sched, 0), 0);
    EXPECT_EQ(fixture::ReadFile(kCrontab), kOtherJobs + "5\t22\t*\t*\t*\troot\t" + command + "\n");

    // A job line far longer than any record, replaced by its command's text.
    std::string longLine = "0\t3\t*\t*\t*\troot\t/usr/bin/sync-all " + std::string(3000, 'y');
    fixture::WriteFile(kCrontab, kOtherJobs + longLine + "\n");
    // UpdateCrontab finds the line by its command's text and swaps in the given line whole; the
    // 3000-byte line goes completely.
    ASSERT_EQ(QORVUpdateCrontab("/usr/bin/sync-all", "0\t4\t*\t*\t*\troot\t/usr/bin/sync-all --quick", 0), 0);
    EXPECT_EQ(fixture::ReadFile(kCrontab), kOtherJobs + "0\t4\t*\t*\t*\troot\t/usr/bin/sync-all --quick\n");
    ASSERT_EQ(QORVUpdateCrontab("/usr/bin/other", "1\t1\t*\t*\t*\troot\t/usr/bin/other", 0), 0);
    EXPECT_EQ(fixture::ReadFile(kCrontab),
              kOtherJobs + "0\t4\t*\t*\t*\troot\t/usr/bin/sync-all --quick\n1\t1\t*\t*\t*\troot\t/usr/bin/other\n")
        << "a command without a line is appended";
}

TEST(Schedule, RefusedRecordsAndLinesLeaveTheCrontab)
{
    struct Case {
        const char *what;
        QORVSCHEDULE sched;
    } cases[] = {
        {"mask 0x80 names no day", Record(0x80, 1, 0, 1, 0, "/bin/job")},
        {"hour 24", Record(127, 24, 0, 24, 0, "/bin/job")},
        {"end before start", Record(127, 10, 2, 8, 0, "/bin/job")},
        {"interval 24", Record(127, 1, 24, 3, 0, "/bin/job")},
        {"minute 60", Record(127, 1, 0, 1, 60, "/bin/job")},
        {"negative minute", Record(127, 1, 0, 1, -1, "/bin/job")},
        {"a line feed in the command", Record(127, 1, 0, 1, 0, "/bin/job\n* * * * * root /bin/evil")},
        {"a carriage return in the command", Record(127, 1, 0, 1, 0, "/bin/job\r")},
        {"an empty command", Record(127, 1, 0, 1, 0, "")},
        {"a line too long to read back", Record(127, 1, 0, 1, 0, "/bin/job " + std::string(1000, 'z'))},
    };
    // Each record is refused by both Set with bAdd 0 and SetNoHup with bAdd 1, and the file stays
    // unchanged.
    for (const Case &c : cases) {
        fixture::WriteFile(kCrontab, kOtherJobs);
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVScheduleSet(&c.sched, 0), -1) << c.what;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << c.what;
        EXPECT_EQ(QORVScheduleSetNoHup(&c.sched, 1), -1) << c.what;
        EXPECT_EQ(fixture::ReadFile(kCrontab), kOtherJobs) << c.what;
    }
    EXPECT_TRUE(fixture::SyslogHas("QORVScheduleSet(")) << "the refusal names the operation";
    // The hour 24 case is logged with its record's numbers and command.
    EXPECT_TRUE(fixture::SyslogHas("time or command error 24,0,0,24,/bin/job"));

    // An unended command is refused, not read past its buffer.
    QORVSCHEDULE unended = Record(127, 1, 0, 1, 0, "");
    // The memset fills the whole buffer, so the command has no terminating NUL.
    memset(unended.szCommand, 'a', sizeof(unended.szCommand));
    EXPECT_EQ(QORVScheduleSet(&unended, 0), -1);

    // A line feed or carriage return in the new line would start a second crontab line, so both
    // are refused.
    for (const char *szLine : {"0\t1\t*\t*\t*\troot\t/bin/job\n0 * * * * root /bin/evil",
                               "0\t1\t*\t*\t*\troot\t/bin/job\r0 * * * * root /bin/evil"}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVUpdateCrontab("/bin/job", szLine, 0), -1) << "a line end forges a job of its own";
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
    // An empty command would match the first job line, and a null one has no text to match; both
    // are refused.
    EXPECT_EQ(QORVUpdateCrontab("", nullptr, 0), -1) << "an empty command would take the first job";
    EXPECT_EQ(QORVUpdateCrontab(nullptr, nullptr, 0), -1);
    EXPECT_EQ(QORVScheduleRemove(""), -1);
    EXPECT_EQ(QORVScheduleSet(nullptr, 0), -1);
    // The null record is logged under this message.
    EXPECT_TRUE(fixture::SyslogHas("PQORVSCHEDULE is NULL"));
    // None of the refused calls above changed the file.
    EXPECT_EQ(fixture::ReadFile(kCrontab), kOtherJobs);
}

TEST(Schedule, CronIsSignalledOnlyWhereAsked)
{
    // crond.Signals() is read below as the list of signals received, in order.
    fixture::SignalDaemon crond("/var/run/crond.pid");
    fixture::WriteFile(kCrontab, kOtherJobs);
    QORVSCHEDULE sched = Record(127, 3, 0, 3, 30, "/usr/bin/nightly");

    // SetNoHup and UpdateCrontab with a last argument of 0 write the file but send no signal.
    ASSERT_EQ(QORVScheduleSetNoHup(&sched, 0), 0);
    EXPECT_EQ(crond.Signals(), std::vector<int>{});
    ASSERT_EQ(QORVUpdateCrontab("/usr/bin/nightly", nullptr, 0), 0);
    EXPECT_EQ(crond.Signals(), std::vector<int>{});

    // Set, UpdateCrontab with 1, and Remove each send one SIGHUP after writing.
    ASSERT_EQ(QORVScheduleSet(&sched, 0), 0);
    EXPECT_EQ(crond.Signals(), std::vector<int>{SIGHUP});
    ASSERT_EQ(QORVUpdateCrontab("/usr/bin/other", "1\t1\t*\t*\t*\troot\t/usr/bin/other", 1), 0);
    EXPECT_EQ(crond.Signals(), (std::vector<int>{SIGHUP, SIGHUP}));
    ASSERT_EQ(QORVScheduleRemove("/usr/bin/nightly"), 0);
    EXPECT_EQ(crond.Signals(), (std::vector<int>{SIGHUP, SIGHUP, SIGHUP}));

    // A cron daemon that is gone fails only the signal, which is logged.
    crond.Stop();
    ASSERT_EQ(QORVScheduleSet(&sched, 0), 0);
    EXPECT_TRUE(fixture::SyslogHas("QORVScheduleSet (")) << "the failed signal names the operation";
    EXPECT_TRUE(fixture::SyslogHas("Failed to hup crond"));
    // /usr/bin/other, added earlier, stays, and /usr/bin/nightly, removed above, is appended again
    // at the end.
    EXPECT_EQ(fixture::ReadFile(kCrontab),
              kOtherJobs + "1\t1\t*\t*\t*\troot\t/usr/bin/other\n" + "30\t3\t*\t*\t*\troot\t/usr/bin/nightly\n");
}

} // namespace
