// The auto-block settings: how stored values read (missing, clamped), and
// what a change writes and reloads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_service.h"
#include "qlib_err.h"
#include "qorv_firewall.h"

namespace
{

// Tests reading and writing the three auto-block settings kept in /etc/qorvinfo.conf: the attempt
// count, the minutes, and the expiry days. Each case calls this helper, which lays out a fresh
// appliance with the given keys plus runftpd=yes and installs the service tools. Every case
// therefore starts from its own file with an empty service log. QORVAutoBlockConfGet fills a
// QORVAUTOBLOCKCONF from the file. QORVAutoBlockConfSet writes the record back and, as the service
// log shows, sends killall -HUP ftpd.
void LayOutAutoblockConf(const fixture::KeyValues &info)
{
    fixture::Appliance a;
    a.info = info;
    a.info["runftpd"] = "yes";
    fixture::LayOut(a);
    fixture::ServiceTools();
}

// One read case: the stored keys and the three values Get must report for them.
struct ReadCase {
    fixture::KeyValues info;
    int attempts, minutes, days;
};

TEST(AutoBlockConf, StoredValuesReadClampedToTheirLargest)
{
    // Each field has its own largest value: attempts 9999, minutes 9999999, days 9999. A missing,
    // empty or non-numeric key reads 0. A larger number, a negative attempts value or a number too
    // large for any integer reads as that largest value.
    const ReadCase cases[] = {
        {{{"autoblock_attempts", "10"}, {"autoblock_attempt_min", "5"}, {"autoblock_expriedday", "2"}}, 10, 5, 2},
        {{{"autoblock_attempts", "100000"}}, 9999, 0, 0},
        {{{"autoblock_attempts", "9999"}, {"autoblock_attempt_min", "9999999"}, {"autoblock_expriedday", "9999"}},
         9999,
         9999999,
         9999},
        {{{"autoblock_attempt_min", "10000000"}, {"autoblock_expriedday", "10000"}}, 0, 9999999, 9999},
        {{{"autoblock_attempts", "-1"}, {"autoblock_expriedday", "99999999999999999999"}}, 9999, 0, 9999},
        {{{"autoblock_attempts", "abc"}, {"autoblock_attempt_min", ""}}, 0, 0, 0},
    };
    for (const ReadCase &c : cases) {
        LayOutAutoblockConf(c.info);
        // The record starts at -5, so a field that Get left untouched would show.
        QORVAUTOBLOCKCONF conf = {-5, -5, -5};
        ASSERT_EQ(QORVAutoBlockConfGet(&conf), 0);
        // The failure message names the case by its first key and value.
        EXPECT_EQ(conf.iAttempts, c.attempts) << c.info.begin()->first << "=" << c.info.begin()->second;
        EXPECT_EQ(conf.iMinutes, c.minutes) << c.info.begin()->first << "=" << c.info.begin()->second;
        EXPECT_EQ(conf.iExpireDays, c.days) << c.info.begin()->first << "=" << c.info.begin()->second;
    }
}

TEST(AutoBlockConf, ANullRecordOrAnUnreadableFileFails)
{
    LayOutAutoblockConf({});
    QLIBCErrSet(0, nullptr, 0);
    // Both Get and Set refuse a null record with -1 and error 0x0D00.
    EXPECT_EQ(QORVAutoBlockConfGet(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    EXPECT_EQ(QORVAutoBlockConfSet(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    // With the info file gone, Get fails and logs the QLIBCFileGetKeys failure. Set also fails,
    // and no reload is sent.
    unlink("/etc/qorvinfo.conf");
    QORVAUTOBLOCKCONF conf = {};
    EXPECT_EQ(QORVAutoBlockConfGet(&conf), -1);
    EXPECT_TRUE(fixture::SyslogHas("QLIBCFileGetKeys() failed!! szFile=[/etc/qorvinfo.conf]"));
    EXPECT_EQ(QORVAutoBlockConfSet(&conf), -1);
    EXPECT_TRUE(fixture::ServiceLog().empty());
}

TEST(AutoBlockConf, ASetWritesOnlyChangedKeysAndReloadsTheFtpServer)
{
    LayOutAutoblockConf({{"autoblock_attempts", "10"}, {"autoblock_attempt_min", "5"}, {"autoblock_expriedday", "0"}});
    const std::string before = fixture::ReadFile("/etc/qorvinfo.conf");
    // Values equal to the stored ones leave the file's bytes as they were, yet the FTP server is
    // still sent the reload.
    QORVAUTOBLOCKCONF conf = {10, 5, 0};
    ASSERT_EQ(QORVAutoBlockConfSet(&conf), 0);
    EXPECT_EQ(fixture::ReadFile("/etc/qorvinfo.conf"), before) << "equal settings write no key";
    EXPECT_EQ(fixture::ServiceLog(), std::vector<std::string>{"killall -HUP ftpd"});

    fixture::ClearServiceLog();
    // Attempts and days change while minutes stays 5. Each changed key is written as key="value",
    // and Get reads the new values back.
    conf = {3, 5, 7};
    ASSERT_EQ(QORVAutoBlockConfSet(&conf), 0);
    std::string after = fixture::ReadFile("/etc/qorvinfo.conf");
    EXPECT_NE(after.find("autoblock_attempts=\"3\"\n"), std::string::npos) << after;
    EXPECT_NE(after.find("autoblock_attempt_min=\"5\"\n"), std::string::npos) << after;
    EXPECT_NE(after.find("autoblock_expriedday=\"7\"\n"), std::string::npos) << after;
    EXPECT_EQ(fixture::ServiceLog(), std::vector<std::string>{"killall -HUP ftpd"});
    QORVAUTOBLOCKCONF back = {};
    ASSERT_EQ(QORVAutoBlockConfGet(&back), 0);
    EXPECT_EQ(back.iAttempts, 3);
    EXPECT_EQ(back.iMinutes, 5);
    EXPECT_EQ(back.iExpireDays, 7);
}

TEST(AutoBlockConf, MissingKeysAreAppended)
{
    LayOutAutoblockConf({});
    // A missing key is appended when the value differs from what the missing key reads as. Minutes
    // 0 is what a missing key reads as, so no minutes line is added.
    QORVAUTOBLOCKCONF conf = {4, 0, 30};
    ASSERT_EQ(QORVAutoBlockConfSet(&conf), 0);
    std::string after = fixture::ReadFile("/etc/qorvinfo.conf");
    EXPECT_NE(after.find("autoblock_attempts=\"4\"\n"), std::string::npos) << after;
    EXPECT_EQ(after.find("autoblock_attempt_min"), std::string::npos) << "0 equals the missing key";
    EXPECT_NE(after.find("autoblock_expriedday=\"30\"\n"), std::string::npos) << after;
}

} // namespace
