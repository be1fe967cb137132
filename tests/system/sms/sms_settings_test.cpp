// The SMS configuration and provider sections as the sender sees them, and
// the rate limit of each source.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "fixture.h"
#include "fixture_notify.h"
#include "qlib_crypt.h"
#include "qlib_err.h"
#include "qorv_sms.h"

namespace
{

const std::string kConf = "/usr/qorv/etc/qorvsms.conf";

using fixture::Stored;

// Builds a complete, readable configuration. `extra` is inserted at the end of the [qorvsms]
// section, and the password goes through Stored like a real setting. phone1code carries its own
// "+".
std::string ConfText(const std::string &password = "pa&ss", const std::string &extra = "")
{
    return "[qorvsms]\n"
           "sms_enable=yes\n"
           "server=gateway\n"
           "user=alice\n"
           "passwd=" +
           Stored(password) +
           "\n"
           "phone1code=+49\n"
           "phone1num=1701234567\n"
           "phone2code=\n"
           "phone2num=\n"
           "interval=5\n" +
           extra +
           "[gateway]\n"
           "port=80\n"
           "url=http://sms.example/\n"
           "template=http://sms.example/send?u=@@USER@@&p=@@PASS@@&to=@@PHONE@@&t=@@TEXT@@\n"
           "sepchar=+\n"
           "needssl=no\n";
}

void LayOutSmsSettingsUnit(const std::string &conf)
{
    fixture::LayOut(fixture::Appliance());
    fixture::WriteFile(kConf, conf);
}

// The sender sees phone1 as code and number joined, "+49" + "1701234567". An empty phone2 gives an
// empty string.
TEST(SmsSettings, TheSenderGetsTheAccountProviderAndPhones)
{
    LayOutSmsSettingsUnit(ConfText());
    QORVSMSSETTING s;
    ASSERT_EQ(QORVSmsGet(&s), 0);
    EXPECT_STREQ(s.szProvider, "gateway");
    EXPECT_STREQ(s.szUrlTemplate, "http://sms.example/send?u=@@USER@@&p=@@PASS@@&to=@@PHONE@@&t=@@TEXT@@");
    EXPECT_STREQ(s.szSepChar, "+");
    EXPECT_STREQ(s.szUser, "alice");
    EXPECT_STREQ(s.szPassword, "pa&ss");
    EXPECT_STREQ(s.szPhone1, "+491701234567");
    EXPECT_STREQ(s.szPhone2, "");
    EXPECT_EQ(s.iPort, 80);
    EXPECT_EQ(s.iNeedSSL, 0);
    EXPECT_EQ(s.iInterval, 5);
    EXPECT_EQ(s.iIntervalOn, 1);
    // The template folder is unset after reading and is only filled by QORVSmsTemplateDirSet.
    EXPECT_EQ(s.szTemplateDir, nullptr);
    ASSERT_EQ(QORVSmsTemplateDirSet(&s, "/usr/qorv/etc/notification/"), 0);
    EXPECT_STREQ(s.szTemplateDir, "/usr/qorv/etc/notification/");
    QORVSmsSettingFree(&s);
    // QORVSmsSettingFree leaves the freed pointers null, as checked here.
    EXPECT_EQ(s.szUser, nullptr);
    EXPECT_EQ(s.szTemplateDir, nullptr);
    EXPECT_EQ(QORVSmsIsEnabled(), 1);
}

TEST(SmsSettings, AMissingKeyOrAPasswordOver24BytesMakesTheConfigurationUnreadable)
{
    // `code` 0 means the read must succeed. -1 means only a null result is checked. A positive
    // code is the error QLIBCErrGet must report.
    const struct {
        std::string conf;
        int code;
    } cases[] = {
        {ConfText("123456789012345678901234"), 0},
        {ConfText("1234567890123456789012345"), -1},
        {"[qorvsms]\nsms_enable=yes\n", 0x2000},
        {"[other]\nkey=value\n", 0x2200},
    };
    for (const auto &c : cases) {
        LayOutSmsSettingsUnit(c.conf);
        // The error is cleared first so a code left by an earlier case cannot pass the check.
        QLIBCErrSet(0, nullptr, 0);
        QORVSMSCONF *pConf = QORVSmsConfGet();
        if (c.code == 0) {
            EXPECT_NE(pConf, nullptr);
        } else {
            EXPECT_EQ(pConf, nullptr);
            if (c.code > 0) {
                EXPECT_EQ(QLIBCErrGet(), c.code);
            }
            EXPECT_EQ(QORVSmsIsEnabled(), 0);
        }
        // Also called with the null result of the failing cases.
        QORVSmsConfFree(pConf);
    }
    // With no file at all, the read fails, SMS counts as disabled and the failure is logged.
    unlink(kConf.c_str());
    EXPECT_EQ(QORVSmsConfGet(), nullptr);
    EXPECT_EQ(QORVSmsIsEnabled(), 0);
    EXPECT_TRUE(fixture::SyslogHas("Fail to get sms configuration!!"));
}

TEST(SmsSettings, AProviderWithoutAKeyOrSectionFails)
{
    std::string conf = ConfText();
    // Erases from "needssl=no" to the end, so only the last key of the [gateway] section is
    // missing.
    conf.erase(conf.find("needssl=no\n"));
    LayOutSmsSettingsUnit(conf);
    QLIBCErrSet(0, nullptr, 0);
    // A missing key gives 0x2000 and a log naming the key and file. An unknown section gives
    // 0x2200, and a null name gives 0x0D00.
    EXPECT_EQ(QORVSmsProviderGet("gateway"), nullptr);
    EXPECT_EQ(QLIBCErrGet(), 0x2000);
    EXPECT_TRUE(fixture::SyslogHas("Fail to get key [needssl] from /usr/qorv/etc/qorvsms.conf"));
    EXPECT_EQ(QORVSmsProviderGet("nobody"), nullptr);
    EXPECT_EQ(QLIBCErrGet(), 0x2200);
    EXPECT_EQ(QORVSmsProviderGet(nullptr), nullptr);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    QORVSMSSETTING s;
    // The full read fails once its provider cannot be read, and a null output pointer fails as
    // well.
    EXPECT_EQ(QORVSmsGet(&s), -1);
    EXPECT_EQ(QORVSmsGet(nullptr), -1);
}

const char *TimeFile(int source)
{
    // Any source other than Surveillance maps to the Management file.
    return source == QORV_SMS_SOURCE_SURVEILLANCE ? "/tmp/LastSmsTime.Surveillance" : "/tmp/LastSmsTime.Management";
}

void LastTime(int source, time_t t)
{
    fixture::WriteFile(TimeFile(source), std::to_string(t));
}

void LayOutTimes()
{
    fixture::LayOut(fixture::Appliance());
    unlink(TimeFile(QORV_SMS_SOURCE_SURVEILLANCE));
    unlink(TimeFile(QORV_SMS_SOURCE_MANAGEMENT));
}

TEST(SmsInterval, EachSourceHasItsOwnLimit)
{
    LayOutTimes();
    for (int source : {QORV_SMS_SOURCE_SURVEILLANCE, QORV_SMS_SOURCE_MANAGEMENT}) {
        // `1 - source` gives the other source only because the two values are 0 and 1, which this
        // loop relies on.
        int other = 1 - source;
        unlink(TimeFile(source));
        unlink(TimeFile(other));
        time_t now = time(nullptr);
        // The arguments are limit on (1) and 5 minutes. With no file the first check passes and
        // records the current time, at or after `now`.
        EXPECT_EQ(QORVSmsIntervalCheck(1, 5, source), 0) << "the first message of a source goes";
        long recorded = std::stol(fixture::ReadFile(TimeFile(source)));
        EXPECT_GE(recorded, now);
        EXPECT_FALSE(fixture::Exists(TimeFile(other)));

        // 180 seconds is under 300, so the check is refused and the file keeps the old time
        // exactly.
        LastTime(source, now - 3 * 60);
        EXPECT_EQ(QORVSmsIntervalCheck(1, 5, source), -1) << "3 minutes after the last one";
        EXPECT_EQ(fixture::ReadFile(TimeFile(source)), std::to_string(now - 3 * 60)) << "a refusal records nothing";
        EXPECT_EQ(QORVSmsIntervalCheck(1, 5, other), 0) << "the other source is not affected";

        // A record exactly 300 seconds old passes and is rewritten with the current time.
        LastTime(source, now - 5 * 60);
        EXPECT_EQ(QORVSmsIntervalCheck(1, 5, source), 0) << "5 minutes after the last one";
        EXPECT_GE(std::stol(fixture::ReadFile(TimeFile(source))), now);
    }
}

TEST(SmsInterval, NoLimitWritesNothingAndAnUnknownSourceIsRefused)
{
    LayOutTimes();
    // With the first argument 0, the check passes whatever the interval or source, even the
    // unknown source 7, and no time file is created.
    EXPECT_EQ(QORVSmsIntervalCheck(0, 5, QORV_SMS_SOURCE_MANAGEMENT), 0);
    EXPECT_EQ(QORVSmsIntervalCheck(0, 0, 7), 0);
    EXPECT_FALSE(fixture::Exists(TimeFile(QORV_SMS_SOURCE_MANAGEMENT)));
    // Source 2 is neither of the two known sources, so it is refused when the limit is on.
    EXPECT_EQ(QORVSmsIntervalCheck(1, 5, 2), -1);
}

// A link or a hard link at the time file is never written through: the
// name gets a new file of root's, and the limit works on it.
TEST(SmsInterval, ALinkAtTheTimeFileIsNeitherFollowedNorEmptied)
{
    LayOutTimes();
    const char *szFile = TimeFile(QORV_SMS_SOURCE_MANAGEMENT);
    // Both kinds of link are checked. After the check the victim must keep its text, and the name
    // must be a regular file with one link.
    for (bool blHard : {false, true}) {
        SCOPED_TRACE(blHard ? "a hard link" : "a symbolic link");
        fixture::WriteFile("/tmp/victim", "keep me");
        unlink(szFile);
        ASSERT_EQ(blHard ? link("/tmp/victim", szFile) : symlink("/tmp/victim", szFile), 0);
        EXPECT_EQ(QORVSmsIntervalCheck(1, 5, QORV_SMS_SOURCE_MANAGEMENT), 0);
        EXPECT_EQ(fixture::ReadFile("/tmp/victim"), "keep me");
        struct stat st;
        ASSERT_EQ(lstat(szFile, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << "the time file is a file of its own";
        // The new file holds the current time, so an immediate second check is refused.
        EXPECT_EQ(QORVSmsIntervalCheck(1, 5, QORV_SMS_SOURCE_MANAGEMENT), -1) << "the limit holds on the new file";

        unlink(szFile);
        ASSERT_EQ(blHard ? link("/tmp/victim", szFile) : symlink("/tmp/victim", szFile), 0);
        // Recording through SmsILastTimeSet directly also replaces the link instead of writing
        // through it.
        EXPECT_EQ(SmsILastTimeSet(1234, szFile), 0);
        EXPECT_EQ(fixture::ReadFile("/tmp/victim"), "keep me");
        EXPECT_EQ(fixture::ReadFile(szFile), "1234");
    }
    unlink("/tmp/victim");
}

TEST(SmsInterval, RecordingRewritesTheFileWhole)
{
    LayOutTimes();
    // The old content is longer than "1234". Writing without truncating would leave
    // "1234000000000000 and more".
    fixture::WriteFile("/tmp/LastSmsTime.Management", "1700000000000000 and more");
    ASSERT_EQ(SmsILastTimeSet(1234, "/tmp/LastSmsTime.Management"), 0);
    EXPECT_EQ(fixture::ReadFile("/tmp/LastSmsTime.Management"), "1234");
}

// Several senders check at the same moment: exactly one of them passes.
TEST(SmsInterval, OfConcurrentChecksOnlyOnePasses)
{
    LayOutTimes();
    // The last record is 600 seconds old, so any single check would pass. Exactly one passing
    // shows that the check and the recording happen as one step across processes.
    LastTime(QORV_SMS_SOURCE_MANAGEMENT, time(nullptr) - 600);
    const int kProcs = 8;
    int rgfd[2];
    ASSERT_EQ(pipe(rgfd), 0);
    std::vector<pid_t> pids;
    for (int i = 0; i < kProcs; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            char c;
            // Each child closes its own write end. Otherwise that open end would keep read() from
            // seeing end-of-file.
            close(rgfd[1]);
            (void)read(rgfd[0], &c, 1); // all start together when the pipe closes
            // _exit skips the test framework's exit handlers in the child. Exit status 0 marks a
            // child whose check passed.
            _exit(QORVSmsIntervalCheck(1, 5, QORV_SMS_SOURCE_MANAGEMENT) == 0 ? 0 : 1);
        }
        pids.push_back(pid);
    }
    // Closing both ends in the parent leaves no writer, so every blocked read returns at once and
    // the children check together.
    close(rgfd[0]);
    close(rgfd[1]);
    int cPassed = 0;
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        cPassed += WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    EXPECT_EQ(cPassed, 1);
}

} // namespace
