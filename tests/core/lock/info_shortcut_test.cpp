// The info-file shortcuts: the locked write of "/etc/qorvinfo.conf" and the
// readers of the model's capabilities and the configured code page.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "fixture.h"
#include "lock_holder.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"

namespace
{

TEST(InfoShortcut, SetKeyValueWritesTheInfoFormatAndReleasesTheLock)
{
    fixture::Appliance a;
    a.info = {{"hostname", "nas"}};
    fixture::LayOut(a);
    // A key the file lacks is appended after the existing ones, with its value in double quotes.
    ASSERT_EQ(QLIBCINFOSetKeyValue("enable_homeshare_recyclebin", "yes"), 0);
    EXPECT_EQ(fixture::ReadFile("/etc/qorvinfo.conf"), "hostname=\"nas\"\nenable_homeshare_recyclebin=\"yes\"\n");
    // Another process can take the info lock exclusively afterwards, so the write released its own
    // hold.
    EXPECT_TRUE(locktest::OtherCanTake("/tmp/lock/lock_qorvinfo", LOCK_EX));
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCINFOSetKeyValue(nullptr, "x"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(InfoShortcut, SetKeyValueGivesUpAfterFiveSecondsWhileAReaderHoldsTheLock)
{
    fixture::Appliance a;
    a.info = {{"k", "old"}};
    fixture::LayOut(a);
    // Another process's shared hold on the info lock blocks the exclusive take the write needs.
    locktest::Holder reader(0x805);
    ASSERT_TRUE(reader.Held());
    QLIBCErrSetCode(0);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(QLIBCINFOSetKeyValue("k", "new"), -1);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The write waits out its full 5 seconds, fails with ERR_LOCK and leaves the file as it was.
    EXPECT_GE(seconds, 4.9) << "the writer gave up before its 5-second time-out";
    EXPECT_EQ(QLIBCErrGet(), ERR_LOCK);
    EXPECT_EQ(fixture::ReadFile("/etc/qorvinfo.conf"), "k=\"old\"\n");
}

TEST(InfoShortcut, SetKeyValueInsideTheCallersExclusiveHoldNests)
{
    fixture::LayOut(fixture::Appliance());
    // The caller holds the info lock exclusively. The write's own request nests inside that hold
    // instead of waiting on it.
    ASSERT_EQ(QLIBCFileLock(0x806, 5), 0);
    EXPECT_EQ(QLIBCINFOSetKeyValue("k", "v"), 0);
    EXPECT_FALSE(locktest::OtherCanTake("/tmp/lock/lock_qorvinfo", LOCK_SH))
        << "the nested write released the caller's lock";
    // One unlock matches the caller's one lock and frees it.
    EXPECT_EQ(QLIBCFileUnlock(0x800), 0);
    EXPECT_TRUE(locktest::OtherCanTake("/tmp/lock/lock_qorvinfo", LOCK_EX));
}

TEST(InfoShortcut, ModelCapabilities)
{
    fixture::Appliance a;
    a.defaultsInfo = {
        {"supportraid", "yes"}, {"supportA", "Yes"}, {"supportB", "yess"}, {"supportC", "no"}, {"maxdisks", "4"}};
    fixture::LayOut(a);
    // "Yes" counts as yes, while "yess", "no", an absent key and a null name all give 0.
    EXPECT_EQ(QLIBCConfIsYes("supportA"), 1);
    EXPECT_EQ(QLIBCConfIsYes("supportB"), 0);
    EXPECT_EQ(QLIBCConfIsYes("supportC"), 0);
    EXPECT_EQ(QLIBCConfIsYes("absent"), 0);
    EXPECT_EQ(QLIBCConfIsYes(nullptr), 0);
    EXPECT_EQ(QLIBCConfMaxDisksGet(), 4);
    EXPECT_EQ(QLIBCConfSupportRaid(), 1);

    a.defaultsInfo = {{"supportraid", "no"}};
    fixture::LayOut(a);
    EXPECT_EQ(QLIBCConfSupportRaid(), 0);
    // Without maxdisks the count is 0, and the failed read of the defaults file is logged.
    EXPECT_EQ(QLIBCConfMaxDisksGet(), 0);
    EXPECT_TRUE(fixture::SyslogHas("Failed to QLIBCFileGetKeyValue(/etc.defaults/qorvinfo.conf,maxdisks)"));
}

TEST(InfoShortcut, SupportRaidAsksTheSystemsKeyReader)
{
    fixture::LayOut(fixture::Appliance());
    // QLIBCConfSupportRaid runs /bin/get_key_value once with the defaults file and the key, and
    // takes "YES" as support. Once the program is removed it answers 0.
    fixture::FakeTool("/bin/get_key_value", "YES\n");
    EXPECT_EQ(QLIBCConfSupportRaid(), 1);
    auto calls = fixture::ToolCalls("/bin/get_key_value");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"/etc.defaults/qorvinfo.conf", "supportraid"}));
    fixture::RemoveTree("/bin/get_key_value");
    EXPECT_EQ(QLIBCConfSupportRaid(), 0);
}

TEST(InfoShortcut, TheKeyReaderStandInPrintsTheValue)
{
    fixture::WriteFile("/tmp/v.conf", "a=1\nb = \"two words\"\nempty=\n");
    // The program prints the value trimmed and unquoted with a newline and exits 0. An empty value
    // or an unreadable file exits 1, and a missing argument exits 2.
    auto r = fixture::Run({"/bin/get_key_value", "/tmp/v.conf", "b"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "two words\n");
    EXPECT_EQ(fixture::Run({"/bin/get_key_value", "/tmp/v.conf", "empty"}).exitCode, 1);
    EXPECT_EQ(fixture::Run({"/bin/get_key_value", "/tmp/none.conf", "a"}).exitCode, 1);
    EXPECT_EQ(fixture::Run({"/bin/get_key_value", "/tmp/v.conf"}).exitCode, 2);
}

TEST(InfoShortcut, CodePageOfTheSettings)
{
    fixture::Appliance a;
    a.info = {{"codepage", "rus"}, {"codepage_mediaservice", "ENU"}};
    fixture::LayOut(a);
    int index = -7;
    // The first argument picks the setting looked up, and the expected indices are the ones the
    // library assigns to the configured codes.
    EXPECT_EQ(QLIBCConfCodePageGet(1, &index), 0);
    EXPECT_EQ(index, 14);
    EXPECT_EQ(QLIBCConfCodePageGet(2, &index), 0);
    EXPECT_EQ(index, 8);
    EXPECT_EQ(QLIBCConfCodePageGet(4, &index), 0);
    EXPECT_EQ(index, 15);

    a.info = {{"codepage", "xyz"}, {"codepage_mediaservice", "toolongcode"}};
    fixture::LayOut(a);
    index = -7;
    // An unknown code and an over-long one both fail with -1 and leave index untouched, as the -7
    // shows.
    EXPECT_EQ(QLIBCConfCodePageGet(1, &index), -1);
    EXPECT_EQ(QLIBCConfCodePageGet(4, &index), -1);
    EXPECT_EQ(index, -7);
    a.info = {};
    fixture::LayOut(a);
    // With no codepage key the lookup fails too, and a null index is refused with
    // ERR_BAD_PARAMETER.
    EXPECT_EQ(QLIBCConfCodePageGet(1, &index), -1);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCConfCodePageGet(1, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

} // namespace
