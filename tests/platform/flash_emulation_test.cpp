// The flash chip behind the MTD partition stand-ins: the appliance kernel's
// partition-size request moves a partition's window over the chip and
// keeps the chip's data; the FIS-entry request rewrites one directory entry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "emulation_device.h"
#include "fixture.h"
#include "platform.h"

namespace
{

// The argument is two words, {start, size}, both in bytes on the chip. The result is PLATIoctl's:
// 0, or -1 with errno set.
int SetPartition(const std::string &dev, uint32_t start, uint32_t size)
{
    Fd d(dev, O_RDWR);
    uint32_t arg[2] = {start, size};
    return PLATIoctl(d.fd, PLAT_MTD_SET_PARTITION, arg);
}

// Builds the 28-byte argument. The name goes in bytes 0 to 15, cut at 15 characters so a zero byte
// always ends it. Base, size and data length follow at offsets 16, 20 and 24, each in host byte
// order.
int SetFisEntry(const std::string &dev, const char *name, uint32_t base, uint32_t size, uint32_t datalen)
{
    Fd d(dev, O_RDWR);
    unsigned char arg[28] = {0};
    memcpy(arg, name, strnlen(name, 15));
    memcpy(arg + 16, &base, 4);
    memcpy(arg + 20, &size, 4);
    memcpy(arg + 24, &datalen, 4);
    return PLATIoctl(d.fd, PLAT_MTD_SET_FIS_ENTRY, arg);
}

class FlashEmulation : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Each partition's bytes and chip offset are taken before any test moves a window. Every
        // check compares against these originals.
        fixture::LayOutFlash({}); // standard layout: mtd1 zImage 16 blocks, mtd2 rd.gz 24 blocks
        zImage = fixture::ReadFile("/dev/mtd1");
        rd = fixture::ReadFile("/dev/mtd2");
        zStart = fixture::FlashOffset("/dev/mtd1");
        rdStart = fixture::FlashOffset("/dev/mtd2");
    }
    std::string zImage, rd;
    uint32_t zStart = 0, rdStart = 0;
};

} // namespace

TEST_F(FlashEmulation, GrowingIntoTheNeighbourShowsTheNeighboursBytes)
{
    // zImage had 16 blocks. Growing it to 17 from the same start reaches one block into rd.gz, so
    // its block 16 must show rd's first block.
    ASSERT_EQ(SetPartition("/dev/mtd1", zStart, 17 * kErase), 0) << strerror(errno);
    std::string grown = fixture::ReadFile("/dev/mtd1");
    ASSERT_EQ(grown.size(), 17 * kErase) << "the stand-in of the partition should have the new size";
    EXPECT_EQ(fixture::FirstDifference(grown.substr(0, 16 * kErase), zImage), "")
        << "the partition's own data should stay in place";
    EXPECT_EQ(fixture::FirstDifference(grown.substr(16 * kErase), rd.substr(0, kErase)), "")
        << "the new block should hold the chip's bytes there";
    EXPECT_EQ(fixture::FlashOffset("/dev/mtd1"), zStart);
}

TEST_F(FlashEmulation, ShiftingAPartitionMovesItsWindowNotItsData)
{
    // Starting one block later with 23 blocks keeps the partition's end where it was. The window
    // then shows rd from its second block onward.
    ASSERT_EQ(SetPartition("/dev/mtd2", rdStart + kErase, 23 * kErase), 0) << strerror(errno);
    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile("/dev/mtd2"), rd.substr(kErase)), "");
    EXPECT_EQ(fixture::FlashOffset("/dev/mtd2"), rdStart + kErase);
}

TEST_F(FlashEmulation, BytesGivenUpStayOnTheChip)
{
    // zImage hands its last block to rd.gz, then both go back.
    ASSERT_EQ(SetPartition("/dev/mtd1", zStart, 15 * kErase), 0);
    // A start of rdStart - kErase and 25 blocks covers zImage's block 15 plus all 24 of rd's
    // blocks. Hence the expected bytes are zImage.substr(15 * kErase) + rd.
    ASSERT_EQ(SetPartition("/dev/mtd2", rdStart - kErase, 25 * kErase), 0);
    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile("/dev/mtd2"), zImage.substr(15 * kErase) + rd), "");
    ASSERT_EQ(SetPartition("/dev/mtd2", rdStart, 24 * kErase), 0);
    ASSERT_EQ(SetPartition("/dev/mtd1", zStart, 16 * kErase), 0);
    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile("/dev/mtd1"), zImage), "");
    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile("/dev/mtd2"), rd), "");

    // A block no partition covers any more is kept too.
    ASSERT_EQ(SetPartition("/dev/mtd1", zStart, 14 * kErase), 0);
    // Shrinking zImage to 14 blocks left blocks 14 and 15 in no partition. Growing back to 16 must
    // still find zImage's bytes there.
    ASSERT_EQ(SetPartition("/dev/mtd1", zStart, 16 * kErase), 0);
    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile("/dev/mtd1"), zImage), "");
}

TEST_F(FlashEmulation, OverlappingPartitionsShareErasesAndWrites)
{
    ASSERT_EQ(SetPartition("/dev/mtd1", zStart, 17 * kErase), 0);
    Fd dev("/dev/mtd1", O_RDWR);
    erase_info_user ei{16 * kErase, kErase};
    // After the grow, mtd1's block 16 and mtd2's block 0 are one chip block. An erase through mtd1
    // therefore shows as 0xFF through mtd2.
    ASSERT_EQ(PLATIoctl(dev.fd, MEMERASE, &ei), 0);
    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile("/dev/mtd2").substr(0, kErase), std::string(kErase, '\xFF')),
              "");
    // Offset 16 * kErase + 10 in mtd1 is offset 10 in mtd2. So mtd2's bytes 8 to 14 read two
    // erased bytes, "new", then two erased bytes.
    lseek(dev.fd, 16 * kErase + 10, SEEK_SET);
    ASSERT_EQ(PLATWrite(dev.fd, "new", 3), 3);
    EXPECT_EQ(fixture::ReadFile("/dev/mtd2").substr(8, 7), "\xFF\xFFnew\xFF\xFF");
}

TEST_F(FlashEmulation, PartitionSizeRefusesWhatTheChipCannotDo)
{
    struct Case {
        const char *what;
        uint32_t start, size;
    } cases[] = {
        {"unaligned start", zStart + 1, 16 * kErase},
        {"unaligned size", zStart, 16 * kErase + 512},
        {"empty partition", zStart, 0},
        {"before the chip", fixture::FlashOffset("/dev/mtd0") - kErase, 16 * kErase},
        {"past the chip's end", zStart, 200 * kErase},
    };
    // Each case must fail with EINVAL. The check after the loop shows that no refused request
    // changed mtd1's window.
    for (const Case &c : cases) {
        errno = 0;
        EXPECT_EQ(SetPartition("/dev/mtd1", c.start, c.size), -1) << c.what;
        EXPECT_EQ(errno, EINVAL) << c.what;
    }
    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile("/dev/mtd1"), zImage), "");

    // mtd9 is laid out on its own, so it is no partition of the chip. The request is refused with
    // ENOTTY, not EINVAL.
    fixture::MtdImage(9, 8 * kErase, kErase); // an MTD device that is no partition of the chip
    errno = 0;
    EXPECT_EQ(SetPartition("/dev/mtd9", 0, 8 * kErase), -1);
    EXPECT_EQ(errno, ENOTTY);

    // Count 1 fails the first resize only, so the same request made again right after it succeeds.
    fixture::ArmFault("/dev/mtd1", "resize", 1, EIO);
    errno = 0;
    EXPECT_EQ(SetPartition("/dev/mtd1", zStart, 17 * kErase), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(SetPartition("/dev/mtd1", zStart, 17 * kErase), 0);
}

TEST_F(FlashEmulation, LockStateMovesWithTheBlocks)
{
    Fd dev("/dev/mtd2", O_RDWR);
    erase_info_user ei{2 * kErase, kErase};
    // This locks mtd2's block 2. After the window moves forward one block, that chip block sits at
    // partition offset kErase. The partition's new block 2 is a different, unlocked chip block.
    ASSERT_EQ(PLATIoctl(dev.fd, MEMLOCK, &ei), 0);
    ASSERT_EQ(SetPartition("/dev/mtd2", rdStart + kErase, 23 * kErase), 0);
    Fd moved("/dev/mtd2", O_RDWR);
    erase_info_user was{kErase, kErase};
    EXPECT_EQ(PLATIoctl(moved.fd, MEMISLOCKED, &was), 1);
    erase_info_user other{2 * kErase, kErase};
    EXPECT_EQ(PLATIoctl(moved.fd, MEMISLOCKED, &other), 0);
}

TEST_F(FlashEmulation, FisEntryRequestRewritesTheEntryOfThatName)
{
    std::vector<fixture::FisRecord> before = fixture::ReadFis("/dev/mtd7");
    ASSERT_EQ(before.size(), 8u);
    // The request names "ZIMAGE", yet the entry read back as "zImage" is the one rewritten, so
    // case does not matter when the name is matched.
    ASSERT_EQ(SetFisEntry("/dev/mtd7", "ZIMAGE", zStart, 17 * kErase, 12345), 0) << strerror(errno);
    std::vector<fixture::FisRecord> after = fixture::ReadFis("/dev/mtd7");
    ASSERT_EQ(after.size(), 8u);
    // Entries are compared by index, so the rewrite must also keep the directory's order.
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i].name == "zImage") {
            EXPECT_EQ(after[i].flashBase, zStart);
            EXPECT_EQ(after[i].size, 17 * kErase);
            EXPECT_EQ(after[i].dataLength, 12345u);
        } else {
            EXPECT_EQ(after[i].size, before[i].size) << after[i].name;
            EXPECT_EQ(after[i].dataLength, before[i].dataLength) << after[i].name;
        }
    }
    std::string image = fixture::ReadFile("/dev/mtd7");
    // Bytes 20 to 23 of the record at offset 256 must keep their value. The request carries no
    // field for them.
    EXPECT_EQ(image.substr(256 + 20, 4), std::string("\x00\x80\x00\x00", 4)) << "the memory base should be kept";
}

TEST_F(FlashEmulation, FisEntryRequestFailures)
{
    // The snapshot lets the end of the test show that a failed request leaves the directory byte
    // for byte as it was.
    std::string directory = fixture::ReadFile("/dev/mtd7");
    errno = 0;
    EXPECT_EQ(SetFisEntry("/dev/mtd7", "zImag", zStart, kErase, 1), -1) << "only a whole name matches";
    EXPECT_EQ(errno, ENOENT);

    Fd dev("/dev/mtd7", O_RDWR);
    erase_info_user ei{0, kErase};
    // Locking block 0 of the directory makes the rewrite fail with EROFS. It is unlocked again so
    // that the next failure can come only from the armed fault.
    ASSERT_EQ(PLATIoctl(dev.fd, MEMLOCK, &ei), 0);
    errno = 0;
    EXPECT_EQ(SetFisEntry("/dev/mtd7", "zImage", zStart, kErase, 1), -1);
    EXPECT_EQ(errno, EROFS);
    ASSERT_EQ(PLATIoctl(dev.fd, MEMUNLOCK, &ei), 0);

    // Count 0 fails every request of this kind.
    fixture::ArmFault("/dev/mtd7", "fisentry", 0, ETIMEDOUT);
    errno = 0;
    EXPECT_EQ(SetFisEntry("/dev/mtd7", "zImage", zStart, kErase, 1), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile("/dev/mtd7"), directory), "");
}
