// Network backup: the service switch, read under the info lock, and the
// daemons a stop or start runs, in order, with the SSH daemon on models
// that have it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_service.h"
#include "lock_holder.h"
#include "qlib_err.h"
#include "qorv_netbkp.h"

namespace
{

// Checks the network backup switch and the service call against an appliance the fixture lays out
// anew for each case. QORVNetBkpIsEnabled reads runnetbkp and answers 1 or 0. QORVNetBkpService
// takes action 1 or 2 and runs the rsyncd and netbkpd scripts, then the sshd script when
// supportssh is yes, in that order. It stops after the first script that ends by a signal. The
// fake scripts log each call, so the log shows both the order and where a run stopped.
TEST(NetBkpIsEnabled, FollowsRunnetbkpAndAnswersOffOnAnyFailure)
{
    // "Yes" answers 1 like "yes", so case is ignored, while the long repeated value answers 0.
    const struct {
        const char *value; // null: absent
        int expected;
    } cases[] = {{"yes", 1}, {"Yes", 1}, {"no", 0}, {"", 0}, {nullptr, 0}, {"yesyesyesyesyesyesyes", 0}};
    for (const auto &c : cases) {
        fixture::Appliance a;
        if (c.value) {
            a.info = {{"runnetbkp", c.value}};
        }
        fixture::LayOut(a);
        EXPECT_EQ(QORVNetBkpIsEnabled(), c.expected) << (c.value ? c.value : "(absent)");
    }
    // While this holder keeps its lock, a file that says yes still answers 0.
    locktest::Holder writer(0x806);
    ASSERT_TRUE(writer.Held());
    fixture::Appliance a;
    a.info = {{"runnetbkp", "yes"}};
    fixture::WriteKeyValues("/etc/qorvinfo.conf", a.info);
    EXPECT_EQ(QORVNetBkpIsEnabled(), 0);
}

TEST(NetBkpService, RunsTheDaemonsInOrder)
{
    // Each map gives a script's result per verb, and -1 makes that script end by a signal.
    const struct {
        int action;
        const char *supportssh; // null: absent
        std::map<std::string, int> rsyncd, netbkpd, sshd;
        int expected;
        std::vector<std::string> log;
    } cases[] = {
        {1, "yes", {}, {}, {}, 0, {"S84rsyncd.sh stop", "S85qorvnetbkpd.sh stop", "S95sshd.sh restart"}},
        {2, "yes", {}, {}, {}, 0, {"S84rsyncd.sh start", "S85qorvnetbkpd.sh start", "S95sshd.sh start"}},
        {2, "no", {}, {}, {}, 0, {"S84rsyncd.sh start", "S85qorvnetbkpd.sh start"}},
        {2, "YES", {}, {}, {}, 0, {"S84rsyncd.sh start", "S85qorvnetbkpd.sh start"}},
        {1, nullptr, {}, {}, {}, -1, {"S84rsyncd.sh stop", "S85qorvnetbkpd.sh stop"}},
        // An exit code is not a failure; a script ended by a signal is.
        {2, "yes", {{"start", 1}}, {}, {}, 0, {"S84rsyncd.sh start", "S85qorvnetbkpd.sh start", "S95sshd.sh start"}},
        {2, "yes", {{"start", -1}}, {}, {}, -1, {"S84rsyncd.sh start"}},
        {1, "yes", {}, {{"stop", -1}}, {}, -1, {"S84rsyncd.sh stop", "S85qorvnetbkpd.sh stop"}},
        {1,
         "yes",
         {},
         {},
         {{"restart", -1}},
         -1,
         {"S84rsyncd.sh stop", "S85qorvnetbkpd.sh stop", "S95sshd.sh restart"}},
    };
    for (const auto &c : cases) {
        fixture::Appliance a;
        // Only the exact "yes" adds sshd, as the "YES" case shows; an absent key fails the call
        // after the two scripts, with 0x0A00.
        if (c.supportssh) {
            a.defaultsInfo = {{"supportssh", c.supportssh}};
        }
        fixture::LayOut(a);
        fixture::ServiceTools();
        fixture::ServiceTool("/usr/qorv/etc/rc.d/S84rsyncd.sh", c.rsyncd);
        fixture::ServiceTool("/usr/qorv/etc/rc.d/S85qorvnetbkpd.sh", c.netbkpd);
        fixture::ServiceTool("/usr/qorv/etc/rc.d/S95sshd.sh", c.sshd);
        EXPECT_EQ(QORVNetBkpService(c.action), c.expected);
        EXPECT_EQ(fixture::ServiceLog(), c.log);
        if (!c.supportssh) {
            EXPECT_EQ(QLIBCErrGet(), 0x0A00);
        }
    }
}

TEST(NetBkpService, RefusesOtherActions)
{
    fixture::LayOut(fixture::Appliance());
    fixture::ServiceTools();
    // The error is cleared first so that each 0x0D00 comes from that call.
    for (int action : {0, 3, 4, -1}) {
        QLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(QORVNetBkpService(action), -1);
        EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    }
    EXPECT_TRUE(fixture::ServiceLog().empty());
}

} // namespace
