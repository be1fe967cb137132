// Time zone: the zone's file, the settings key, "/etc/TZ", the clock file
// and the kernel's offset, over real compiled zones of this machine's
// tzdata; and the local date and time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_time.h"
#include "lock_holder.h"
#include "platform.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_time.h"

namespace
{

// Zones are copied from below this folder, and the clock file's ZONE value carries the same
// Timezone/ prefix.
const std::string kZoneDir = "/usr/share/zoneinfo/Timezone/";
const std::string kClock = "/etc/sysconfig/clock";

class Zone : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The zone comes from "/etc/localtime", as on the appliance.
        unsetenv("TZ");
        // Every place that holds the zone starts at UTC, so each test compares all of them against
        // the one zone it sets.
        fixture::Appliance a;
        a.info["timezone"] = "UTC";
        fixture::LayOut(a);
        // The zones in the first list come with rules in the zone list. Asia/Kathmandu is laid out
        // as a zone file only, which is the case ZoneMissingFromTheListKeepsTheShortZone needs.
        fixture::LayOutZones({"Europe/Berlin", "Asia/Dubai", "America/New_York", "UTC"}, {"Asia/Kathmandu"});
        // Removing the emulated kernel zone makes KernelTimeZone read empty until a set reaches
        // that step, which lets failure tests see how far a set got.
        fixture::RemoveTree(std::string(PLAT_EMU_ROOT) + "/clock/timezone");
        fixture::WriteFile("/etc/localtime", fixture::ReadFile("/usr/share/zoneinfo/UTC"));
        fixture::WriteFile("/etc/TZ", "UTC0\n");
        // The UTC key holds the daylight-saving flag; it is false here because UTC has no daylight
        // saving.
        fixture::WriteFile(kClock, "ZONE=Timezone/UTC\nUTC=false\nARC=false\n");
    }
    void TearDown() override
    {
        // This drops any TZ a test set, and tzset makes the C library reread the zone, so later
        // tests fall back to /etc/localtime.
        unsetenv("TZ");
        tzset();
    }

    std::string Setting()
    {
        char szZone[256] = "";
        int cbNeeded = 0;
        return QORVZoneGet(szZone, sizeof(szZone), &cbNeeded) == 0 ? szZone : "<none>";
    }

    // What every place that holds the zone says now.
    struct State {
        // The kernel value starts with minutes west of UTC for standard time: New York at UTC-5
        // gives 300 and Berlin at UTC+1 gives -60.
        std::string localtime, setting, tz, clock, kernel;
    };
    State Now()
    {
        return {fixture::ReadFile("/etc/localtime"), Setting(), fixture::ReadFile("/etc/TZ"), fixture::ReadFile(kClock),
                fixture::KernelTimeZone()};
    }
};

void ExpectSame(const char *szWhat, const std::string &was, const std::string &expected)
{
    // EXPECT_TRUE is used instead of EXPECT_EQ so that a mismatch of binary zone files prints only
    // the first difference, not both files.
    EXPECT_TRUE(was == expected) << szWhat << ": " << fixture::FirstDifference(was, expected);
}

} // namespace

TEST_F(Zone, SetCarriesEachRealZoneEverywhere)
{
    // Each row gives the rule fixture::ZoneRule finds for the zone, checked first so the table
    // matches this machine's tzdata. It also gives the UTC flag and the kernel value a set must
    // produce.
    const struct {
        const char *szZone;
        const char *szRule;
        const char *szUtc; // the daylight-saving flag the clock file keeps
        const char *szKernel;
    } cases[] = {
        {"Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3", "true", "-60 0"},
        // Dubai has never kept daylight-saving time; after Berlin the clock
        // file still says so.
        {"Asia/Dubai", "<+04>-4", "false", "-240 0"},
        {"America/New_York", "EST5EDT,M3.2.0,M11.1.0", "true", "300 0"},
        {"UTC", "UTC0", "false", "0 0"},
        // Back and forth within the same second: the flag is each time the
        // new zone's, not the old one's.
        {"Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3", "true", "-60 0"},
        {"Asia/Dubai", "<+04>-4", "false", "-240 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.szZone);
        ASSERT_EQ(fixture::ZoneRule(c.szZone), c.szRule);
        // After one set all five places agree: the copied file, the key, the rule in /etc/TZ, the
        // ZONE and UTC lines of the clock file, and the kernel offset.
        ASSERT_EQ(QORVZoneSet(c.szZone), 1);
        State s = Now();
        ExpectSame("/etc/localtime", s.localtime, fixture::ReadFile(kZoneDir + c.szZone));
        EXPECT_EQ(s.setting, c.szZone);
        EXPECT_EQ(s.tz, std::string(c.szRule) + "\n");
        EXPECT_EQ(s.clock, "ZONE=Timezone/" + std::string(c.szZone) + "\nUTC=" + c.szUtc + "\nARC=false\n");
        EXPECT_EQ(s.kernel, c.szKernel);
        // Starting at -1 shows the flag is written. It is read back from the same UTC line, so
        // "true" gives 1.
        int bDST = -1;
        ASSERT_EQ(QORVZoneIsDayLightSaving(&bDST), 0);
        EXPECT_EQ(bDST, strcmp(c.szUtc, "true") == 0 ? 1 : 0);
        // The clock file is written through a .tmp file, which must be gone after each set.
        EXPECT_FALSE(fixture::Exists(kClock + ".tmp"));
    }
    struct stat st;
    ASSERT_EQ(stat("/etc/TZ", &st), 0);
    // Only the permission bits are compared against 0644, masked with 07777.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(Zone, ZoneMissingFromTheListKeepsTheShortZone)
{
    ASSERT_EQ(QORVZoneSet("Asia/Kathmandu"), 1);
    State s = Now();
    ExpectSame("/etc/localtime", s.localtime, fixture::ReadFile(kZoneDir + "Asia/Kathmandu"));
    EXPECT_EQ(s.setting, "Asia/Kathmandu");
    EXPECT_EQ(s.tz, "UTC0\n") << "no rule to write";
    EXPECT_EQ(s.clock, "ZONE=Timezone/Asia/Kathmandu\nUTC=false\nARC=false\n");
    // Kathmandu is UTC+5:45, which is 5 * 60 + 45 = 345 minutes east, so the value is -345 even
    // though no rule was found.
    EXPECT_EQ(s.kernel, "-345 0");
    EXPECT_TRUE(fixture::SyslogHas("Failed to get the short zone [Asia/Kathmandu] from "
                                   "[/usr/share/zoneinfo/Timezone/tzlist]"));
}

TEST_F(Zone, NamesWithoutAZoneFileOrOutsideTheFolderChangeNothing)
{
    // A root-only file the zone folder's parent can reach.
    fixture::WriteFile("/etc/shadow-test", "root:secret\n", 0600);
    fixture::MakeDirs(kZoneDir + "Europe/Empty");
    State before = Now();
    // The refused names are an unknown zone, a folder, a folder without zone files, an empty name,
    // relative or absolute paths leaving the zone folder, and a real zone followed by a newline or
    // broken by a control byte.
    for (const char *szZone :
         {"Mars/Olympus", "Europe", "Europe/Empty", "", "../../../../etc/shadow-test", "/etc/shadow-test",
          "Europe/../../../../../etc/shadow-test", "Europe/Berlin\n", "Europe/Ber\x01lin"}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVZoneSet(szZone), -1) << szZone;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << szZone;
    }
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVZoneSet(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_TRUE(fixture::SyslogHas("QORVZoneSet("));
    EXPECT_TRUE(fixture::SyslogHas("szZone input null"));
    EXPECT_TRUE(fixture::SyslogHas("stat [/usr/share/zoneinfo/Timezone/Mars/Olympus] failed"));
    State after = Now();
    EXPECT_TRUE(after.localtime == before.localtime);
    EXPECT_EQ(after.setting, before.setting);
    EXPECT_EQ(after.tz, before.tz);
    EXPECT_EQ(after.clock, before.clock);
    // The kernel value is empty because SetUp removed it and no refused name reached that step.
    EXPECT_EQ(after.kernel, "");
}

TEST_F(Zone, FailedCopyOrClockFileFails)
{
    // "/etc/localtime" a link to nowhere: the copy refuses to write through it.
    unlink("/etc/localtime");
    // A dangling link at /etc/localtime makes the external cp step fail, so the error is
    // ERR_EXTERNAL.
    ASSERT_EQ(symlink("/nonexistent/zone", "/etc/localtime"), 0);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVZoneSet("Asia/Dubai"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_EXTERNAL);
    EXPECT_TRUE(
        fixture::SyslogHas("call system[/bin/cp -f /usr/share/zoneinfo/Timezone/Asia/Dubai /etc/localtime] failed"));
    // The key is still UTC, so the copy runs before the key is written.
    EXPECT_EQ(Setting(), "UTC");

    // The clock file's folder gone: the zone's file and setting changed,
    // the clock file not.
    fixture::WriteFile("/etc/localtime", fixture::ReadFile("/usr/share/zoneinfo/UTC"));
    // With the copy working again but /etc/sysconfig gone, the set fails after writing the key and
    // before setting the kernel offset.
    fixture::RemoveTree("/etc/sysconfig");
    EXPECT_EQ(QORVZoneSet("Asia/Dubai"), -1);
    EXPECT_TRUE(fixture::SyslogHas("fopen SZF_CLOCK_TMP failed"));
    EXPECT_EQ(Setting(), "Asia/Dubai");
    EXPECT_EQ(fixture::KernelTimeZone(), "");
}

// A caller that gets -1 reads the error record to tell a held lock from a
// clock file that could not be written.
TEST_F(Zone, SetFailuresSayWhy)
{
    {
        // A held lock gives ERR_LOCK and the unwritable clock file gives ERR_OPEN, so the two -1
        // results are told apart by the code.
        locktest::Holder holder(QLIB_LOCK_QORVINFO | QLIB_LOCK_EXCLUSIVE);
        ASSERT_TRUE(holder.Held());
        QLIBCErrSetCode(ERR_NONE);
        EXPECT_EQ(QORVZoneSet("Asia/Dubai"), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_LOCK);
    }
    fixture::RemoveTree("/etc/sysconfig");
    QLIBCErrSetCode(ERR_NONE);
    EXPECT_EQ(QORVZoneSet("Asia/Dubai"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
}

TEST_F(Zone, GetReportsTheSizeItNeeds)
{
    fixture::Appliance a;
    a.info["timezone"] = "Europe/Berlin";
    fixture::LayOut(a);
    int cbNeeded = -1;
    // A null buffer of size 0 is a size query: it returns 0 and fills only cbNeeded.
    EXPECT_EQ(QORVZoneGet(nullptr, 0, &cbNeeded), 0);
    // Europe/Berlin has 13 characters, plus the terminating zero, which gives 14.
    EXPECT_EQ(cbNeeded, 14);

    char szExact[14];
    cbNeeded = -1;
    EXPECT_EQ(QORVZoneGet(szExact, sizeof(szExact), &cbNeeded), 0);
    EXPECT_STREQ(szExact, "Europe/Berlin");

    char szShort[13];
    memset(szShort, 'x', sizeof(szShort));
    QLIBCErrSetCode(0);
    // With a buffer one byte short, the call fails but still reports the 14 bytes it needs.
    EXPECT_EQ(QORVZoneGet(szShort, sizeof(szShort), &cbNeeded), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_EQ(cbNeeded, 14);
    EXPECT_EQ(szShort[0], 'x') << "a buffer too small is not written";
    EXPECT_EQ(QORVZoneGet(szShort, 0, &cbNeeded), -1) << "a buffer of size 0";
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);

    QLIBCErrSetCode(0);
    // A null buffer with a non-zero size is refused, unlike the size query.
    EXPECT_EQ(QORVZoneGet(nullptr, 5, &cbNeeded), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // cbNeeded is required even when the buffer is big enough.
    EXPECT_EQ(QORVZoneGet(szExact, sizeof(szExact), nullptr), -1);

    fixture::LayOut(fixture::Appliance{});
    cbNeeded = -1;
    EXPECT_EQ(QORVZoneGet(szExact, sizeof(szExact), &cbNeeded), -1) << "no zone set";
    // With no timezone key the call fails and reports 0 bytes needed.
    EXPECT_EQ(cbNeeded, 0);
}

TEST_F(Zone, DaylightFlagOfTheClockFile)
{
    // Only the clock file's UTC key counts: "true" in any letter case gives 1 and any other value
    // gives 0. A file without the key returns -1, sets the flag to 0 and logs a line.
    const struct {
        const char *szClock;
        int ret;
        int dst;
    } cases[] = {
        {"ZONE=Timezone/Europe/Berlin\nUTC=true\nARC=false\n", 0, 1},
        {"UTC=TRUE\n", 0, 1},
        {"UTC=false\n", 0, 0},
        {"UTC=yes\n", 0, 0},
        {"ZONE=Timezone/UTC\n", -1, 0},
    };
    for (const auto &c : cases) {
        fixture::WriteFile(kClock, c.szClock);
        int bDST = -1;
        EXPECT_EQ(QORVZoneIsDayLightSaving(&bDST), c.ret) << c.szClock;
        EXPECT_EQ(bDST, c.dst) << c.szClock;
    }
    EXPECT_TRUE(fixture::SyslogHas("QORVZoneIsDayLightSaving: fail to get UTC"));
    EXPECT_EQ(QORVZoneIsDayLightSaving(nullptr), -1);
    EXPECT_TRUE(fixture::SyslogHas("QORVZoneIsDayLightSaving: parameter error"));
}

TEST_F(Zone, HeldInfoLockFailsTheChange)
{
    // Even a shared hold makes the set fail, while Setting, a reader, still succeeds under it.
    locktest::Holder holder(QLIB_LOCK_QORVINFO | QLIB_LOCK_SHARED);
    ASSERT_TRUE(holder.Held());
    State before = Now();
    EXPECT_EQ(QORVZoneSet("Asia/Dubai"), -1);
    EXPECT_TRUE(fixture::SyslogHas("QORVZoneSet(") && fixture::SyslogHas("lock file failed"));
    EXPECT_TRUE(Now().localtime == before.localtime);
    // A reader shares the lock.
    EXPECT_EQ(Setting(), "UTC");
}

TEST(TimeDate, LocalDateAndTimeOfTheZone)
{
    // JST-9 is nine hours east of UTC without daylight saving, so the expected local time is the
    // UTC breakdown of t + 9 * 3600.
    setenv("TZ", "JST-9", 1);
    tzset();
    QORVDATETIME date;
    memset(&date, 0, sizeof(date));
    time_t before = time(nullptr);
    ASSERT_EQ(QORVTimeDateGet(&date), 0);
    time_t after = time(nullptr);
    bool matched = false;
    // The call may fall in any second between the two clock reads, so each of those seconds is
    // tried.
    for (time_t t = before; t <= after && !matched; ++t) {
        struct tm utc;
        time_t local = t + 9 * 3600;
        gmtime_r(&local, &utc);
        matched = date.year == utc.tm_year + 1900 && date.month == utc.tm_mon + 1 && date.day == utc.tm_mday &&
                  date.hour == utc.tm_hour && date.minute == utc.tm_min && date.second == utc.tm_sec;
    }
    EXPECT_TRUE(matched) << date.year << "-" << date.month << "-" << date.day << " " << date.hour << ":" << date.minute
                         << ":" << date.second;
    // This test has no fixture, so TZ is restored here.
    unsetenv("TZ");
    tzset();
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVTimeDateGet(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}
