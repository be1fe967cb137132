// Copy destinations: the info key under its lock, the event daemon's
// signals by free and used space, the detection tool, the default share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_share.h"
#include "fixture_shareset.h"
#include "lock_holder.h"
#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_usbcopy.h"

namespace
{

// Checks where USB and SD card copies land. Setting a destination share writes its name into the
// info key, fails while another holder has the info lock, and signals the event daemon according
// to whether the device's used space fits the volume's free space. With no device recorded in
// /tmp/usbdiskapplying, the setter runs the detection tool instead of signalling. Reading a
// destination that is no longer a share falls back to public, or to an empty value when there is
// no public share, and resetting by a deleted share's name does the same. Each test starts with
// Unit, which lays out a photo share, an optional public share, one 8 MiB volume and the given
// info keys.
void Unit(bool withPublic = true, const std::map<std::string, std::string> &info = {})
{
    std::string conf = fixture::SmbGlobal() + fixture::ShareSection("photo", "/volume1/photo");
    if (withPublic) {
        conf += fixture::ShareSection("public", "/volume1/public");
    }
    fixture::LayOutShareVolumes(conf, {{"/volume1", 8}}, info, {{"usbcopy", "yes"}, {"sdcopy", "yes"}});
    fixture::MakeDirs("/volume1/photo");
    fixture::MakeDirs("/volume1/public");
}

// Looks up a share by name and frees it when the object goes out of scope, so a test that stops
// early at an ASSERT still releases it.
struct Share {
    PQORVSHARE p = nullptr;
    explicit Share(const char *name) { EXPECT_EQ(QORVShareGet(name, &p), 0) << name; }
    ~Share() { QORVShareFree(p); }
};

TEST(USBCopySetDestFolder, NoneWritesEmptyAndSignals12)
{
    Unit();
    fixture::EventDaemon();
    // A null share clears the destination by writing an empty value rather than removing the key.
    ASSERT_EQ(USBCopySetDestFolder(QORV_USBCOPY_KIND_USB, nullptr), 0);
    EXPECT_EQ(fixture::InfoKey("usbcopyfolder"), "");
    EXPECT_EQ(fixture::EventDaemonSignals(1), std::vector<int>{12});
    // Kinds 0 and 3 fall outside the USB and SD kinds and are rejected.
    EXPECT_EQ(USBCopySetDestFolder(0, nullptr), -1);
    EXPECT_EQ(USBCopySetDestFolder(3, nullptr), -1);
}

TEST(USBCopySetDestFolder, SignalByFreeAgainstUsedSpace)
{
    Unit();
    fixture::EventDaemon();
    fixture::LayOutVolumes({{"/tmp/usbdev", 8}});
    fixture::WriteFile("/tmp/usbdev/data", std::string(2 << 20, 'd'));
    // The SD device comes from the applying file, which names the device and the path whose used
    // space is measured; 2 MiB of data sit under that path here.
    fixture::WriteFile("/tmp/usbdiskapplying", "sdcopydev=\"sdq\"\nsdcopypath=\"/tmp/usbdev\"\n");
    Share photo("photo");
    ASSERT_EQ(USBCopySetDestFolder(QORV_USBCOPY_KIND_SD, photo.p), 0);
    EXPECT_EQ(fixture::InfoKey("sdcopyfolder"), "photo");
    EXPECT_EQ(fixture::EventDaemonSignals(1), std::vector<int>{10}) << "2 MiB used fits 8 MiB free";

    // Filling 7 MiB of the 8 MiB volume leaves less free space than the 2 MiB the device holds, so
    // the second call sends 12 after the earlier 10.
    fixture::WriteFile("/volume1/photo/fill", std::string(7 << 20, 'f'));
    ASSERT_EQ(USBCopySetDestFolder(QORV_USBCOPY_KIND_SD, photo.p), 0);
    EXPECT_EQ(fixture::EventDaemonSignals(2), (std::vector<int>{10, 12}));
}

TEST(USBCopySetDestFolder, WithoutDeviceAsksTheDetector)
{
    Unit();
    fixture::EventDaemon();
    Share photo("photo");
    ASSERT_EQ(USBCopySetDestFolder(QORV_USBCOPY_KIND_USB, photo.p), 0);
    // With no applying file there is no device to measure, so the setter runs the detector once
    // with --detect, and the longer wait confirms that no signal follows.
    auto calls = fixture::ToolCalls("/usr/qorv/bin/qorvusbcam");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::vector<std::string>{"--detect"});
    EXPECT_TRUE(fixture::EventDaemonSignals(1, 300).empty());
}

TEST(USBCopySetDestFolder, BusyInfoLock)
{
    Unit();
    // While another holder has the info lock, the setter fails before writing, so the key stays
    // absent instead of becoming empty.
    locktest::Holder holder(0x806);
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(USBCopySetDestFolder(QORV_USBCOPY_KIND_USB, nullptr), -1);
    EXPECT_EQ(fixture::InfoKey("usbcopyfolder"), "<absent>");
}

TEST(USBCopyNotifyDaemon, OnlyWithTheFunctionAndADaemon)
{
    // With no share config and no copy support keys the copy function is off, so notifying fails
    // before any daemon is looked for.
    fixture::LayOutShareVolumes("", {{"/volume1"}});
    EXPECT_EQ(USBCopyNotifyDaemon(10), -1) << "the model has no copy function";
    Unit();
    EXPECT_EQ(USBCopyNotifyDaemon(10), -1) << "no daemon";
    fixture::EventDaemon();
    // Only some signal numbers are accepted: 9 is refused even with a daemon running, while 10 is
    // delivered.
    EXPECT_EQ(USBCopyNotifyDaemon(9), -1);
    EXPECT_EQ(USBCopyNotifyDaemon(10), 0);
    EXPECT_EQ(fixture::EventDaemonSignals(1), std::vector<int>{10});
}

TEST(USBCopyGetDestFolder, RepairsADeletedDestination)
{
    // A stored name that is not a share is replaced on read by public when that share exists.
    Unit(true, {{"usbcopyfolder", "gone"}});
    char szBuf[492];
    ASSERT_EQ(USBCopyGetDestFolder(QORV_USBCOPY_KIND_USB, szBuf, sizeof(szBuf)), 0);
    EXPECT_STREQ(szBuf, "public");

    // Without a public share the fallback is an empty name, and an SD value that is already empty
    // is returned as it is.
    Unit(false, {{"usbcopyfolder", "gone"}, {"sdcopyfolder", ""}});
    ASSERT_EQ(USBCopyGetDestFolder(QORV_USBCOPY_KIND_USB, szBuf, sizeof(szBuf)), 0);
    EXPECT_STREQ(szBuf, "");
    ASSERT_EQ(USBCopyGetDestFolder(QORV_USBCOPY_KIND_SD, szBuf, sizeof(szBuf)), 0);
    EXPECT_STREQ(szBuf, "") << "an empty value stays";
    // An unknown kind fails and sets the library error code.
    EXPECT_EQ(USBCopyGetDestFolder(0, szBuf, sizeof(szBuf)), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

TEST(USBCopyResetShareFolder, ByTheDeletedName)
{
    Unit(true, {{"usbcopyfolder", "photo"}});
    // The stored folder is photo. Naming video as the deleted share leaves it and returns 0;
    // naming photo rewrites it to public and returns 1.
    EXPECT_EQ(USBCopyResetShareFolder(QORV_USBCOPY_KIND_USB, "photo", "video"), 0);
    EXPECT_EQ(USBCopyResetShareFolder(QORV_USBCOPY_KIND_USB, "photo", "photo"), 1);
    EXPECT_EQ(fixture::InfoKey("usbcopyfolder"), "public");
    // Deleting the fallback share itself leaves nothing to fall back to, so the key becomes empty.
    EXPECT_EQ(USBCopyResetShareFolder(QORV_USBCOPY_KIND_USB, "public", "public"), 1);
    EXPECT_EQ(fixture::InfoKey("usbcopyfolder"), "");
    EXPECT_EQ(USBCopyResetShareFolder(0, "a", "a"), -1);
}

TEST(CheckUsbDefaultFolderExist, BufferAndKinds)
{
    Unit();
    char szBuf[16];
    // Returns 1 when the default share exists, and copies its name into the buffer.
    EXPECT_EQ(CheckUsbDefaultFolderExist(1, szBuf, sizeof(szBuf)), 1);
    EXPECT_STREQ(szBuf, "public");
    // Six is exactly strlen of public; the size check counts the terminator, so 7 bytes is the
    // least that works.
    EXPECT_EQ(CheckUsbDefaultFolderExist(1, szBuf, 6), -1) << "no room for the NUL";
    EXPECT_EQ(CheckUsbDefaultFolderExist(3, szBuf, sizeof(szBuf)), -1);
}

} // namespace
