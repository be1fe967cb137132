// The updater's flash device operations on the MTD stand-ins: information,
// erase, lock state, the FIS directory reader and the two vendor requests,
// each with the log line it gives on failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "mtd.h"
#include "updater_checks.h"

namespace
{

// A default flash layout with only the junior flag set. The junior layout keeps its directory on
// /dev/mtd5 and the other on /dev/mtd7.
fixture::Flash Layout(bool junior)
{
    fixture::Flash flash;
    flash.junior = junior;
    return flash;
}

// The first call passes no buffer and gets the entry count and the bytes needed in cb; the second
// fills a buffer of that size. A negative count returns an empty vector and leaves nEntries
// negative. The second call must report the same size.
std::vector<FISDirectoryEntry> ReadDirectory(const char *dev, int &nEntries)
{
    size_t cb = 0;
    nEntries = QORVMTDGetPartitionInfo(dev, nullptr, 0, &cb);
    if (nEntries < 0) {
        return {};
    }
    std::vector<FISDirectoryEntry> entries(cb / sizeof(FISDirectoryEntry));
    size_t cbAgain = 0;
    nEntries = QORVMTDGetPartitionInfo(dev, entries.data(), cb, &cbAgain);
    EXPECT_EQ(cbAgain, cb);
    return entries;
}

// The whole update is zeroed first, so a name shorter than the field ends terminated and padded.
FISEntryUpdate Update(const char *name, uint32_t base, uint32_t size, uint32_t datalen)
{
    FISEntryUpdate u{};
    strncpy(u.name, name, sizeof(u.name));
    u.ulFlashBase = base;
    u.ulSize = size;
    u.ulDataLength = datalen;
    return u;
}

} // namespace

TEST(MtdDevice, InfoGivesSizeAndEraseSize)
{
    fixture::MtdImage(3, 10 * kErase, kErase);
    unsigned char buf[40];
    // The 0xAA fill makes the check of the last byte show that the call clears all 40 bytes, not
    // only the struct's part.
    memset(buf, 0xAA, sizeof(buf));
    ASSERT_EQ(QORVMTDGetDeviceInfo("/dev/mtd3", buf, sizeof(buf)), 0);
    mtd_info_user info;
    memcpy(&info, buf, sizeof(info));
    EXPECT_EQ(info.size, 10 * kErase);
    EXPECT_EQ(info.erasesize, kErase);
    EXPECT_EQ(buf[39], 0) << "the whole buffer should be cleared first";

    // A 31-byte buffer is too small for the call, which logs it as a parameter error.
    EXPECT_EQ(QORVMTDGetDeviceInfo("/dev/mtd3", buf, 31), -1);
    EXPECT_TRUE(fixture::SyslogHas("QORVMTDGetDeviceInfo(")) << "a short buffer is a parameter error";
    EXPECT_EQ(QORVMTDGetDeviceInfo("/dev/mtd4", buf, sizeof(buf)), -1);
    EXPECT_TRUE(fixture::SyslogHas("fail to open mtd device, errno = 2"));
    fixture::ArmFault("/dev/mtd3", "getinfo", 1, EIO);
    EXPECT_EQ(QORVMTDGetDeviceInfo("/dev/mtd3", buf, sizeof(buf)), -1);
    EXPECT_TRUE(fixture::SyslogHas("fail to get mtd size, errno = 5"));
}

TEST(MtdDevice, EraseClearsTheWholePartitionUnlessLocked)
{
    // The fourth argument fills the image with zero bytes, so an erase shows as every byte turning
    // 0xFF.
    fixture::MtdImage(1, 6 * kErase, kErase, 0x00);
    ASSERT_EQ(QORVMTDErasePartition("/dev/mtd1"), 0);
    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile("/dev/mtd1"), std::string(6 * kErase, '\xFF')), "");

    fixture::MtdImage(1, 6 * kErase, kErase, 0x00);
    // The lock stays on the device across calls. Erase fails with errno 30 and leaves the zeros,
    // until the unlock below lets it through.
    ASSERT_EQ(QORVMTDILock("/dev/mtd1", 1), 0);
    EXPECT_EQ(QORVMTDErasePartition("/dev/mtd1"), -1);
    EXPECT_TRUE(fixture::SyslogHas("Could not erase MTD device: /dev/mtd1, errno = 30"));
    EXPECT_EQ(fixture::ReadFile("/dev/mtd1"), std::string(6 * kErase, '\0'));

    ASSERT_EQ(QORVMTDUnlockPartition("/dev/mtd1"), 0);
    EXPECT_EQ(QORVMTDErasePartition("/dev/mtd1"), 0);

    // When the info request fails, erase fails too and logs the errno.
    fixture::ArmFault("/dev/mtd1", "getinfo", 1, EIO);
    EXPECT_EQ(QORVMTDErasePartition("/dev/mtd1"), -1);
    EXPECT_TRUE(fixture::SyslogHas("Could not get MTD device info for /dev/mtd1, errno = 5"));
    EXPECT_EQ(QORVMTDErasePartition(nullptr), -1);
    EXPECT_TRUE(fixture::SyslogHas("QORVMTDErasePartition(")) << "parameter error";
}

TEST(MtdDevice, LockFailuresAreLogged)
{
    fixture::MtdImage(2, 2 * kErase, kErase);
    fixture::ArmFault("/dev/mtd2", "unlock", 1, EPERM);
    EXPECT_EQ(QORVMTDUnlockPartition("/dev/mtd2"), -1);
    EXPECT_TRUE(fixture::SyslogHas("Could not lock/unlock MTD device: /dev/mtd2, errno = 1"));
    EXPECT_EQ(QORVMTDILock("/dev/mtd6", 1), -1);
    EXPECT_TRUE(fixture::SyslogHas("fail to open mtd device /dev/mtd6, errno = 2"));
}

TEST(MtdDevice, ReadsEveryEntryOfBothLayouts)
{
    // Both layouts place partitions back to back from 0xF8000000, each base being the previous
    // base plus blocks times kErase. For example, a first partition of 2 blocks puts the second at
    // 0xF8000000 + 2 * kErase.
    for (bool junior : {true, false}) {
        fixture::LayOutFlash(Layout(junior));
        const char *dev = junior ? "/dev/mtd5" : "/dev/mtd7";
        std::vector<fixture::FlashPartition> parts = fixture::DefaultFlashPartitions(junior, kErase);
        int nEntries = -1;
        std::vector<FISDirectoryEntry> entries = ReadDirectory(dev, nEntries);
        ASSERT_EQ(nEntries, static_cast<int>(parts.size())) << dev;
        uint32_t base = 0xF8000000;
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(std::string(entries[i].name), parts[i].name);
            EXPECT_EQ(entries[i].ulFlashBase, base) << parts[i].name;
            EXPECT_EQ(entries[i].ulSize, parts[i].blocks * kErase) << parts[i].name;
            EXPECT_EQ(entries[i].ulDataLength, parts[i].dataLength) << parts[i].name;
            base += parts[i].blocks * kErase;
        }
    }
}

TEST(MtdDevice, DirectoryEdges)
{
    // One 256-byte entry named zImage with zeros after the name. An all-0xFF entry ends the
    // directory.
    std::string entry(256, '\0');
    memcpy(&entry[0], "zImage", 6);
    struct Case {
        const char *what;
        std::string image;
        int entries; // -1: the read fails
    } cases[] = {
        {"first entry erased", std::string(kErase, '\xFF'), 0},
        {"two entries, then erased", entry + entry + std::string(kErase - 512, '\xFF'), 2},
        {"no erased entry up to the end", entry + entry + entry + entry, -1},
        {"device ends inside an entry", entry + std::string(100, '\xFF'), -1},
    };
    for (const Case &c : cases) {
        fixture::WriteFile("/dev/mtd7", c.image, 0600);
        // cb starts at 12345 to show that a successful count overwrites it with 256 bytes per
        // entry. It is not checked after a failure.
        size_t cb = 12345;
        EXPECT_EQ(QORVMTDGetPartitionInfo("/dev/mtd7", nullptr, 0, &cb), c.entries) << c.what;
        if (c.entries >= 0) {
            EXPECT_EQ(cb, 256u * c.entries) << c.what;
        }
    }
    // The two failing images both stop short of a whole entry, and such a read is logged with
    // errno 0.
    EXPECT_TRUE(fixture::SyslogHas("failed to read from /dev/mtd7(errno = 0)"));
}

TEST(MtdDevice, CopyNeedsRoomForEveryEntry)
{
    fixture::LayOutFlash(Layout(true));
    std::vector<unsigned char> buf(6 * 256);
    size_t cb = 0;
    // Six 256-byte entries fit 1536 bytes exactly; one byte less is refused as not enough memory.
    EXPECT_EQ(QORVMTDGetPartitionInfo("/dev/mtd5", buf.data(), buf.size(), &cb), 6) << "an exact buffer is enough";
    EXPECT_EQ(QORVMTDGetPartitionInfo("/dev/mtd5", buf.data(), buf.size() - 1, &cb), -1);
    EXPECT_TRUE(fixture::SyslogHas("QORVMTDGetPartitionInfo(")) << "not enough memory";
    EXPECT_TRUE(fixture::SyslogHas("): not enough memory"));

    // A null byte count, a null path, or a buffer passed with size 0 are each parameter errors.
    struct {
        const char *what;
        const char *dev;
        void *buf;
        size_t cbBuf;
        size_t *pcb;
    } bad[] = {
        {"no bytes-out", "/dev/mtd5", nullptr, 0, nullptr},
        {"no path", nullptr, nullptr, 0, &cb},
        {"buffer of size 0", "/dev/mtd5", buf.data(), 0, &cb},
    };
    for (const auto &b : bad) {
        EXPECT_EQ(QORVMTDGetPartitionInfo(b.dev, b.buf, b.cbBuf, b.pcb), -1) << b.what;
    }
    EXPECT_TRUE(fixture::SyslogHas("): parameter error"));

    fixture::ArmFault("/dev/mtd5", "read", 3, EIO);
    EXPECT_EQ(QORVMTDGetPartitionInfo("/dev/mtd5", nullptr, 0, &cb), -1);
    EXPECT_TRUE(fixture::SyslogHas("failed to read from /dev/mtd5(errno = 5)"));
}

TEST(MtdDevice, PartitionSizeMovesThePartition)
{
    // The start moves one erase block later and the size becomes 23 blocks. The device then reads
    // the old contents from its second block on.
    fixture::LayOutFlash({});
    uint32_t rdStart = fixture::FlashOffset("/dev/mtd2");
    std::string rd = fixture::ReadFile("/dev/mtd2");
    ASSERT_EQ(QORVMTDModifyPartitionSize("/dev/mtd2", rdStart + kErase, 23 * kErase), 0);
    EXPECT_EQ(fixture::FlashOffset("/dev/mtd2"), rdStart + kErase);
    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile("/dev/mtd2"), rd.substr(kErase)), "");

    // An unaligned start is refused with EINVAL (22). A device outside the partition table gets
    // ENOTTY (25), and a missing device fails to open with 2.
    EXPECT_EQ(QORVMTDModifyPartitionSize("/dev/mtd2", rdStart + 1, 23 * kErase), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to set the mtd info of /dev/mtd2 by ioctl, errno = 22"));
    fixture::MtdImage(9, kErase, kErase);
    EXPECT_EQ(QORVMTDModifyPartitionSize("/dev/mtd9", 0, kErase), -1) << "a device outside the partition table";
    EXPECT_TRUE(fixture::SyslogHas("Failed to set the mtd info of /dev/mtd9 by ioctl, errno = 25"));
    EXPECT_EQ(QORVMTDModifyPartitionSize("/dev/mtd10", 0, kErase), -1);
    EXPECT_TRUE(fixture::SyslogHas("fail to open mtd device /dev/mtd10, errno = 2"));
}

TEST(MtdDevice, FisEntryRewritesOneEntry)
{
    fixture::LayOutFlash(Layout(true));
    // rd.gz is the third of the six entries, and its base, size and data length are replaced in
    // place.
    FISEntryUpdate u = Update("rd.gz", 0xF8010000, 25 * kErase, 99999);
    ASSERT_EQ(QORVMTDModifyFISEntry("/dev/mtd5", &u), 0);
    std::vector<fixture::FisRecord> fis = fixture::ReadFis("/dev/mtd5");
    ASSERT_EQ(fis.size(), 6u);
    EXPECT_EQ(fis[2].name, "rd.gz");
    EXPECT_EQ(fis[2].flashBase, 0xF8010000u);
    EXPECT_EQ(fis[2].size, 25 * kErase);
    EXPECT_EQ(fis[2].dataLength, 99999u);

    // A 16th character never reaches the kernel: "RedBoot Config!X" is asked
    // for as "RedBoot Config!", which the directory does not hold.
    FISEntryUpdate longName = Update("", 0xF8000000, kErase, 1);
    memcpy(longName.name, "RedBoot Config!X", 16);
    EXPECT_EQ(QORVMTDModifyFISEntry("/dev/mtd5", &longName), -1);
    EXPECT_TRUE(
        fixture::SyslogHas("QORVMTDModifyFISEntry: Failed to set the mtd info of /dev/mtd5 by ioctl, errno = 2"));
    EXPECT_EQ(QORVMTDModifyFISEntry("/dev/mtd5", nullptr), -1);
    EXPECT_TRUE(fixture::SyslogHas("QORVMTDModifyFISEntry(")) << "parameter error";
}
