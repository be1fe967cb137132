// Board settings: the BIOS device's answer on automatic power-on, the
// hardware daemon's signal, and the fan speed types with the model's fan
// table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_hardware.h"
#include "qlib_err.h"
#include "qorv_sched.h"

namespace
{

// The model's defaults and the unit's own settings.
const std::string kDefaults = "/etc.defaults/qorvinfo.conf";
const std::string kInfo = "/etc/qorvinfo.conf";

TEST(Bios, AutoPowerOnNeedsTheModelAndTheBoard)
{
    // support is the model's value, answer is the board's reply to the auto power-on query, device
    // is whether the BIOS device exists, and supported is the expected result.
    struct Case {
        const char *what;
        const char *support; // nullptr: no key
        int answer;
        bool device;
        int supported;
    } cases[] = {
        {"model and board say yes", "yes", 1, true, 1},
        {"the board answers a larger number", "yes", 7, true, 1},
        {"the board says no", "yes", 0, true, 0},
        {"the board answers below 0", "yes", -1, true, 0},
        {"the model says Yes, not yes", "Yes", 1, true, 0},
        {"the model has no key", nullptr, 1, true, 0},
        {"no BIOS device", "yes", 1, false, 0},
    };
    // Per the table, only the exact value yes together with a board answer above 0 gives 1. Any
    // other value, a missing key, an answer of 0 or below, or no device gives 0.
    for (const Case &c : cases) {
        fixture::KeyValues defaults = {{"unique", "quorvane_88f6281_ds211"}};
        if (c.support) {
            defaults["support_auto_poweron"] = c.support;
        }
        fixture::WriteKeyValues(kDefaults, defaults);
        // Both device paths are removed, so every case starts without a device whatever the last
        // case set up.
        fixture::RemoveTree("/dev/qorvbios");
        fixture::RemoveTree("/run/qorvemu/dev/qorvbios");
        if (c.device) {
            fixture::BiosDevice({{QORV_BIOS_QUERY_AUTO_POWERON, c.answer}});
        }
        EXPECT_EQ(QORVAutoPowerOnIsSupported(), c.supported) << c.what;
    }
}

TEST(Bios, QueriesAreAnsweredByTheDeviceAndFaultsAnswerZero)
{
    // The fake board answers query 3 with 1 and query 7 with 5; any other query gets no answer.
    fixture::BiosDevice({{3, 1}, {7, 5}});
    EXPECT_EQ(QORVBiosAutoPowerOnQuery(7), 5);
    EXPECT_EQ(QORVBiosAutoPowerOnQuery(3), 1);
    EXPECT_EQ(QORVBiosAutoPowerOnQuery(4), 0) << "a query the board does not offer";
    EXPECT_EQ(QORVBiosAutoPowerOnQuery(-1), 0) << "query -1 is never asked";

    // Only the next query request fails, with EIO.
    fixture::ArmFault("/dev/qorvbios", "query", 1, EIO);
    EXPECT_EQ(QORVBiosAutoPowerOnQuery(3), 0) << "a failed request";
    EXPECT_EQ(QORVBiosAutoPowerOnQuery(3), 1) << "only the first request failed";

    // The caller owns the returned descriptor and must close it.
    int fd = QORVBiosDevOpen();
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        close(fd);
    }
    fixture::RemoveTree("/dev/qorvbios");
    EXPECT_EQ(QORVBiosDevOpen(), -1);
    // Without the device, every query answers 0.
    EXPECT_EQ(QORVBiosAutoPowerOnQuery(3), 0);
}

TEST(Fan, TypesWriteTheirKeyAndSignalTheHardwareDaemon)
{
    // type is the argument, ret the expected return, key and value the line the call appends to
    // the info file (none on failure), table the kind FanTypeTableKind gives, and signals what the
    // daemon receives.
    struct Case {
        int type;
        int ret;
        const char *key;
        const char *value;
        int table;
        std::vector<int> signals;
    } cases[] = {
        {0, 0, "fan_config_type_internal", "high", QORV_FAN_TABLE_INTERNAL, {46}},
        {1, 0, "fan_config_type_internal", "low", QORV_FAN_TABLE_INTERNAL, {46}},
        {2, 0, "fan_config_type_internal", "low_stop", QORV_FAN_TABLE_INTERNAL, {46}},
        {3, 0, "fan_config_type_ebox", "high", QORV_FAN_TABLE_EBOX, {48}},
        {4, 0, "fan_config_type_ebox", "low", QORV_FAN_TABLE_EBOX, {48}},
        {5, -1, nullptr, nullptr, QORV_FAN_TABLE_THIRD, {}},
        {6, -1, nullptr, nullptr, QORV_FAN_TABLE_NONE, {}},
        {-1, -1, nullptr, nullptr, QORV_FAN_TABLE_NONE, {}},
    };
    // Per the table, types 0 to 2 write the internal key and send 46, types 3 and 4 write the ebox
    // key and send 48, and any other type fails and writes and sends nothing.
    for (const Case &c : cases) {
        // A fresh daemon for each case, with its own pid file, so signals do not carry over from
        // one case to the next.
        fixture::SignalDaemon dazev("/var/run/dazev.pid");
        fixture::WriteKeyValues(kInfo, {{"hostname", "unit"}});
        EXPECT_EQ(FanTypeTableKind(c.type), c.table) << "type " << c.type;
        EXPECT_EQ(QORVExternalFanConfigTypeSet(c.type), c.ret) << "type " << c.type;
        // The call appends its key after the existing lines, and a failing type leaves the file as
        // it was.
        std::string expected = "hostname=\"unit\"\n";
        if (c.key) {
            expected += std::string(c.key) + "=\"" + c.value + "\"\n";
        }
        EXPECT_EQ(fixture::ReadFile(kInfo), expected) << "type " << c.type;
        EXPECT_EQ(dazev.Signals(), c.signals) << "type " << c.type;
    }
}

TEST(Fan, TheHardwareDaemonSignal)
{
    // No pid file: nothing to tell, no failure.
    unlink("/var/run/dazev.pid");
    fixture::WriteKeyValues(kInfo, {});
    EXPECT_EQ(QORVDazevSignalSend(46), 0);
    // With no daemon to tell, the setting is still written.
    EXPECT_EQ(QORVExternalFanConfigTypeSet(2), 0);
    EXPECT_EQ(fixture::ReadFile(kInfo), "fan_config_type_internal=\"low_stop\"\n");

    // A pid file without an id is no daemon either.
    fixture::WriteFile("/var/run/dazev.pid", "\n");
    EXPECT_EQ(QORVDazevSignalSend(46), 0);

    // A daemon that is gone: the signal and the fan change fail.
    {
        fixture::SignalDaemon dazev("/var/run/dazev.pid");
        EXPECT_EQ(QORVDazevSignalSend(47), 0);
        EXPECT_EQ(dazev.Signals(), std::vector<int>{47});
        // Stop ends the daemon while its pid file stays, which is why the next signal fails rather
        // than returning 0 as it does when there is no pid file.
        dazev.Stop();
    }
    // Cleared first, so ERR_SIGNAL is known to come from this call.
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVDazevSignalSend(46), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_SIGNAL);
    // When the signal fails, the fan change fails with it.
    EXPECT_EQ(QORVExternalFanConfigTypeSet(3), -1);
}

TEST(Fan, TheModelsFanTable)
{
    struct Case {
        const char *what;
        fixture::KeyValues defaults;
        // kind is the expected return of QORVExternalFanTypeCheck; log is a message the case must
        // leave in the syslog.
        int kind;
        const char *log;
    } cases[] = {
        {"no dual-mode key", {{"unique", "quorvane_88f6281_ds109"}}, 1, nullptr},
        {"dual mode no", {{"support_fan_adjust_dual_mode", "no"}}, 2, nullptr},
        {"an older platform",
         {{"support_fan_adjust_dual_mode", "yes"}, {"unique", "quorvane_ppc854x_ds508"}},
         3,
         nullptr},
        {"an older model of a shared platform",
         {{"support_fan_adjust_dual_mode", "yes"}, {"unique", "quorvane_88f6281_ds109"}},
         3,
         nullptr},
        {"a newer model of a shared platform",
         {{"support_fan_adjust_dual_mode", "yes"}, {"unique", "quorvane_88f6281_ds211"}},
         4,
         nullptr},
        {"any other platform",
         {{"support_fan_adjust_dual_mode", "yes"}, {"unique", "quorvane_x86_ds1511"}},
         4,
         nullptr},
        {"another maker",
         {{"support_fan_adjust_dual_mode", "yes"}, {"unique", "qorv_ppc854x_ds508"}},
         4,
         "Not correct unique key"},
        {"two parts",
         {{"support_fan_adjust_dual_mode", "yes"}, {"unique", "quorvane_ppc854x"}},
         4,
         "Cannot get the correct unique"},
        {"no unique",
         {{"support_fan_adjust_dual_mode", "yes"}},
         4,
         "No key named unique in [/etc.defaults/qorvinfo.conf]"},
        {"a dual-mode value too long to read",
         {{"support_fan_adjust_dual_mode", "yes-and-more"}},
         0,
         "Cannot find the key SZK_SUPPORT_DUAL_MODE in the SZF_DEF_QORVINFO"},
    };
    // The dual-mode key decides first. Only with yes is the unique key read, and a unique that is
    // missing or cannot be parsed gives the same result as a newer model. A value too long to read
    // counts as a missing key and gives 0.
    for (const Case &c : cases) {
        fixture::WriteKeyValues(kDefaults, c.defaults);
        EXPECT_EQ(QORVExternalFanTypeCheck(), c.kind) << c.what;
        if (c.log) {
            EXPECT_TRUE(fixture::SyslogHas(c.log)) << c.what;
        }
    }
    fixture::RemoveTree(kDefaults);
    // Without the defaults file, the result is 0, as it is for an unreadable key.
    EXPECT_EQ(QORVExternalFanTypeCheck(), 0) << "no defaults file";
}

} // namespace
