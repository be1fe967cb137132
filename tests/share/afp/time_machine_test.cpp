// The Time Machine share: set, follow a rename, delete, and the restart of
// the service announcer.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "fixture_service.h"
#include "fixture_shareset.h"
#include "qlib_err.h"
#include "qorv_afp.h"

namespace
{

// Lays out an appliance whose info file holds the given keys and empties the service log, so a
// test sees only the announcer restarts its own calls cause.
void Unit(const fixture::KeyValues &info)
{
    fixture::Appliance a;
    a.info = info;
    fixture::LayOut(a);
    fixture::ServiceTools();
    fixture::ClearServiceLog();
}

TEST(AfpTimeMachine, SetFollowsOnlyTheCurrentShare)
{
    Unit({{"time_machine_share", "backup"}});
    // Set renames only when its first argument names the current share; photo does not, so the key
    // keeps backup and nothing is restarted.
    ASSERT_EQ(QORVAfpUtilTimeMachineSet("photo", "pics"), 0);
    EXPECT_EQ(fixture::InfoKey("time_machine_share"), "backup") << "not the Time Machine share";
    EXPECT_TRUE(fixture::ServiceLog().empty());

    // BACKUP matches backup, so the comparison ignores case; both the share key and its map take
    // the new name, and the announcer restarts.
    ASSERT_EQ(QORVAfpUtilTimeMachineSet("BACKUP", "tm"), 0);
    EXPECT_EQ(fixture::InfoKey("time_machine_share"), "tm");
    EXPECT_EQ(fixture::InfoKey("time_machine_share_map"), "tm");
    EXPECT_FALSE(fixture::ServiceLog().empty()) << "the announcer is restarted";

    // A null old name sets the share whatever it was, while a null new name fails with 0x0D00.
    ASSERT_EQ(QORVAfpUtilTimeMachineSet(nullptr, "other"), 0);
    EXPECT_EQ(fixture::InfoKey("time_machine_share"), "other");
    EXPECT_EQ(QORVAfpUtilTimeMachineSet("x", nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

// A name that would end its line would add keys of its own to the info
// file (switching AFP on): refused, the file left as it was.
TEST(AfpTimeMachine, ANameThatWouldEndItsLineIsRefused)
{
    Unit({{"time_machine_share", "backup"}, {"runafp", "no"}});
    const std::string before = fixture::ReadFile("/etc/qorvinfo.conf");
    // Each name holds a newline or a carriage return; tm followed by a lone newline is refused as
    // well, although it adds no key.
    for (const char *szName : {"tm\nrunafp=\"yes\"", "tm\rrunafp=\"yes\"", "tm\n"}) {
        // Cleared first, so the 0x0D00 read below comes from this call and not from an earlier
        // one.
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVAfpUtilTimeMachineSet(nullptr, szName), -1) << szName;
        EXPECT_EQ(QLIBCErrGet(), 0x0D00);
        // The info file must match its earlier bytes exactly, and runafp must still read no.
        EXPECT_EQ(fixture::ReadFile("/etc/qorvinfo.conf"), before);
        EXPECT_EQ(fixture::InfoKey("runafp"), "no");
        EXPECT_TRUE(fixture::ServiceLog().empty()) << "no announcer restart";
    }
}

TEST(AfpTimeMachine, GetAndDel)
{
    Unit({{"time_machine_share", "tm"}, {"time_machine_share_map", "tm"}});
    char szBuf[8];
    // 1 means a share is set; tm and its terminator fit the 8 bytes.
    ASSERT_EQ(QORVAfpUtilTimeMachineGet(szBuf, sizeof(szBuf)), 1);
    EXPECT_STREQ(szBuf, "tm");
    // Del clears the share only when the name matches, ignoring case: photo leaves tm in place, TM
    // clears it.
    ASSERT_EQ(QORVAfpUtilTimeMachineDel("photo"), 0);
    EXPECT_EQ(fixture::InfoKey("time_machine_share"), "tm");
    ASSERT_EQ(QORVAfpUtilTimeMachineDel("TM"), 0);
    EXPECT_EQ(fixture::InfoKey("time_machine_share"), "");
    EXPECT_EQ(fixture::InfoKey("time_machine_share_map"), "tm") << "the map keeps the last name";
    // 0 when no share is set; a zero-byte buffer fails with 0x0D00.
    EXPECT_EQ(QORVAfpUtilTimeMachineGet(szBuf, sizeof(szBuf)), 0);
    EXPECT_EQ(QORVAfpUtilTimeMachineGet(szBuf, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

// A cut name would name another share, or none.
TEST(AfpTimeMachine, GetIntoASmallBufferFailsRatherThanCuts)
{
    // timemachine is 11 characters and needs 12 bytes with its terminator.
    Unit({{"time_machine_share", "timemachine"}});
    char szBuf[8] = "x";
    QLIBCErrSetCode(0);
    // 8 bytes are too few: the call fails with ERR_BUFFER_SIZE and leaves an empty string where x
    // stood, rather than a cut name.
    EXPECT_EQ(QORVAfpUtilTimeMachineGet(szBuf, sizeof(szBuf)), -1);
    EXPECT_STREQ(szBuf, "");
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    char szRoom[12];
    // 12 bytes fit the name exactly.
    ASSERT_EQ(QORVAfpUtilTimeMachineGet(szRoom, sizeof(szRoom)), 1);
    EXPECT_STREQ(szRoom, "timemachine");
}

} // namespace
