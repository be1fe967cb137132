// Whether the SMB service is on: the info file's switch, read under the
// info lock, with every failure answering "off".
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "fixture.h"
#include "lock_holder.h"
#include "qorv_win.h"

namespace
{

TEST(WinSambaEnabled, FollowsRunsambaWithoutRegardToCase)
{
    const struct {
        const char *value; // null: key absent
        int expected;
    } cases[] = {
        {"yes", 1},
        {"YES", 1},
        {"Yes", 1},
        {"no", 0},
        {"", 0},
        {"yes please", 0},
        {nullptr, 0},
        // longer than the 20-byte read: refused by the reader, so "off"
        {"yesyesyesyesyesyesyesyes", 0},
    };
    for (const auto &c : cases) {
        fixture::Appliance a;
        if (c.value) {
            a.info = {{"runsamba", c.value}};
        }
        fixture::LayOut(a);
        EXPECT_EQ(QORVWinIsSambaEnabled(), c.expected) << "runsamba=" << (c.value ? c.value : "(absent)");
    }
}

TEST(WinSambaEnabled, AnswersOffWithoutAnErrorWhenTheInfoLockStaysBusy)
{
    fixture::Appliance a;
    a.info = {{"runsamba", "yes"}};
    fixture::LayOut(a);
    locktest::Holder writer(0x806);
    ASSERT_TRUE(writer.Held());
    EXPECT_EQ(QORVWinIsSambaEnabled(), 0);
    writer.Release();
    EXPECT_EQ(QORVWinIsSambaEnabled(), 1);
}

TEST(WinSambaEnabled, MissingInfoFileIsOff)
{
    fixture::LayOut(fixture::Appliance());
    ASSERT_EQ(unlink("/etc/qorvinfo.conf"), 0);
    EXPECT_EQ(QORVWinIsSambaEnabled(), 0);
}

} // namespace
