// AFP: the transports of the daemon's configuration, read under the AFP
// lock, and whether the daemon is switched on and running.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "fixture.h"
#include "fixture_service.h"
#include "lock_holder.h"
#include "qlib_err.h"
#include "qorv_afp.h"

namespace
{

// Every case below rewrites this file right after a fresh layout, so the content one case leaves
// is never read by the next.
const char *kAfpdConf = "/usr/qorv/etc/afpd.conf";

TEST(AfpQueryNetwork, TransportsOfTheFirstLine)
{
    // Each content maps to the query's answer: 3 with -tcp before -ddp on the first line, 0 for
    // the same two flags in the other order, one flag constant when the other flag is negated, and
    // -1 when the first line lacks either flag, the file is empty, or the flags sit on a later
    // line.
    const struct {
        std::string content;
        int expected;
    } cases[] = {
        {"\"DiskStation\" -tcp -ddp -uamlist uams_dhx.so\n", 3},
        {"\"DiskStation\" -ddp -tcp\n", 0},
        {"DiskStation -tcp -noddp\n", QORV_AFP_TCP},
        {"DiskStation -notcp -ddp\n", QORV_AFP_DDP},
        {"  DiskStation\t\t-tcp   -ddp\n", 3},
        {"DiskStation -tcp\n-ddp\n", -1},
        {"DiskStation\n", -1},
        {"", -1},
        {"\n-tcp -tcp -ddp\n", -1},
        // Only the first 255 bytes of the line count.
        {std::string(250, 'N') + " -tcp -ddp\n", -1},
        {std::string(240, 'N') + " -tcp -ddp\n", 3},
    };
    // The long cases bracket the 255-byte cut: 250 N's plus " -tcp -ddp" make 260 bytes before the
    // newline and fail, while 240 N's make 250 bytes and read as 3.
    for (const auto &c : cases) {
        fixture::LayOut(fixture::Appliance());
        fixture::WriteFile(kAfpdConf, c.content);
        EXPECT_EQ(QORVAfpUtilQueryNetwork(), c.expected) << c.content;
        // Only the failing cases check the error code; in the table every failure has a file
        // present and leaves 0x4000.
        if (c.expected < 0) {
            EXPECT_EQ(QLIBCErrGet(), 0x4000) << c.content;
        }
        // Checked after every case, successes and failures alike, so a return that kept the lock
        // would show here.
        EXPECT_TRUE(locktest::OtherCanTake("/tmp/lock/lock_apple", LOCK_EX)) << "the AFP lock is released";
    }
}

TEST(AfpQueryNetwork, MissingFileAndBusyLock)
{
    fixture::LayOut(fixture::Appliance());
    // With no file laid out the query fails with 0x0900, which tells it apart from the 0x4000 left
    // when the file's first line does not give the flags.
    EXPECT_EQ(QORVAfpUtilQueryNetwork(), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0900);

    fixture::WriteFile(kAfpdConf, "DiskStation -tcp -ddp\n");
    {
        locktest::Holder reader(0x1005);
        ASSERT_TRUE(reader.Held());
        // reader is released at the end of this block, before writer is taken.
        EXPECT_EQ(QORVAfpUtilQueryNetwork(), 3) << "readers share the lock";
    }
    locktest::Holder writer(0x1006);
    ASSERT_TRUE(writer.Held());
    // With writer held the query answers -1 with 0x0400 instead of waiting for the lock, so the
    // test cannot hang here.
    EXPECT_EQ(QORVAfpUtilQueryNetwork(), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0400);
}

TEST(AfpIsRunning, SwitchAndDaemon)
{
    // In these cases runafp switches AFP on for yes in any case, for on and for the empty value,
    // and off for no in any case or when the key is absent.
    const struct {
        const char *runafp; // null: absent
        bool daemon;
        int expected;
    } cases[] = {
        {"yes", true, 1}, {"YES", true, 1}, {"on", true, 1},    {"", true, 1},
        {"no", true, 0},  {"No", true, 0},  {nullptr, true, 0}, {"yes", false, 0},
    };
    for (const auto &c : cases) {
        fixture::Appliance a;
        if (c.runafp) {
            a.info = {{"runafp", c.runafp}};
        }
        fixture::LayOut(a);
        pid_t daemon = fixture::DaemonChild({"/usr/sbin/afpd"});
        if (c.daemon) {
            fixture::PidFile("/var/run/afpd.pid", daemon);
        } else {
            // With 999999 in the pid file rather than the child's pid, the check answers 0
            // although a child runs and AFP is switched on.
            fixture::PidFile("/var/run/afpd.pid", 999999);
        }
        EXPECT_EQ(QORVAfpUtilIsRunning(), c.expected) << (c.runafp ? c.runafp : "(absent)") << " " << c.daemon;
        fixture::ChildEndSignal(daemon, 0);
    }
}

} // namespace
