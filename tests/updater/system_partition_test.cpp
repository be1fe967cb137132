// Room for the extracted system on the system partition: the RAID array's
// size on a model with RAID, else partition 1 of the boot disk, counted at
// its resized size on the two layouts that can be resized.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "fixture.h"
#include "version.h"

namespace
{

// supportraid set to "yes" makes the check size the RAID array /dev/md0.
void RaidModel()
{
    fixture::Appliance appliance;
    appliance.defaultsInfo["supportraid"] = "yes";
    fixture::LayOut(appliance);
}

// The boot disk with partition 1 of `p1` sectors and partition 3 starting
// at `p3Start` (0: an empty entry).
void BootDisk(uint64_t p1, uint64_t p3Start)
{
    // A 2 GiB disk: partition 1 at sector 63 with p1 sectors, then a 100000-sector swap-type
    // partition right after it.
    fixture::LayOut(fixture::Appliance());
    fixture::AddPartition("hda", 2ULL << 30);
    std::vector<fixture::Partition> parts = {{63, p1, 0x83}, {63 + p1, 100000, 0x82}};
    if (p3Start != 0) {
        parts.push_back({p3Start, 2000000, 0x83});
    }
    fixture::WritePartitionTable("/dev/hda", parts);
}

} // namespace

TEST(SystemPartition, RaidArrayOfExactlyTheNeedIsEnough)
{
    RaidModel();
    const int64_t extractKiB = 102400;
    // (102400 + 10240) * 1024 bytes is 112640 KiB, exactly the extract size plus 10240; one KiB
    // more fails with "(112640 < 112641)".
    fixture::AddPartition("md0", (extractKiB + 10240) * 1024);
    EXPECT_EQ(UPDTCheckSysPartitionSize(extractKiB), 1);
    EXPECT_EQ(UPDTCheckSysPartitionSize(extractKiB + 1), 0);
    EXPECT_TRUE(fixture::SyslogHas("System Partition is not sufficient. (112640 < 112641)"));
    EXPECT_EQ(UPDTCheckSysPartitionSize(INT64_MAX), 0) << "a huge size must not wrap round to a small one";
}

TEST(SystemPartition, RaidArrayThatCannotBeOpenedOrSizedIsNotEnough)
{
    RaidModel();
    fixture::MissingDisk("/dev/md0");
    EXPECT_EQ(UPDTCheckSysPartitionSize(0), 0);
    EXPECT_TRUE(fixture::SyslogHas("Failed to open [/dev/md0]"));

    fixture::AddPartition("md0", 1ULL << 30);
    // The array opens, but its size query fails with EIO, which must count as not enough.
    fixture::ArmFault("/dev/md0", "getsize", 0, EIO);
    EXPECT_EQ(UPDTCheckSysPartitionSize(0), 0);
    EXPECT_TRUE(fixture::SyslogHas("Failed to ioctl get size [BLKGETSIZE64]"));
}

TEST(SystemPartition, BootDiskPartitionCountsHalfItsSectorsOrItsResizedSize)
{
    struct {
        const char *what;
        uint64_t p1;
        uint64_t p3Start;
        uint64_t sysKiB; // the size the check must use
        const char *line;
    } cases[] = {
        {"first resizable layout", 273042, 1333332, 361431, nullptr},
        {"second resizable layout", 530082, 1400000, 361431, nullptr},
        {"other size", 600000, 1400000, 300000, nullptr},
        {"data partition too early", 273042, 1333331, 136521, "System Partition is not resizeable. (1333331)"},
        {"no data partition", 530082, 0, 265041, "System Partition is not resizeable. (0)"},
    };
    for (const auto &c : cases) {
        BootDisk(c.p1, c.p3Start);
        // fits plus 10240 equals sysKiB exactly, so fits passes and fits + 1 is the first size
        // that fails.
        int64_t fits = static_cast<int64_t>(c.sysKiB) - 10240;
        EXPECT_EQ(UPDTCheckSysPartitionSize(fits), 1) << c.what;
        EXPECT_EQ(UPDTCheckSysPartitionSize(fits + 1), 0) << c.what;
        std::string tooSmall = "System Partition is not sufficient. (" + std::to_string(c.sysKiB) + " < " +
                               std::to_string(c.sysKiB + 1) + ")";
        EXPECT_TRUE(fixture::SyslogHas(tooSmall)) << c.what << ": no syslog line [" << tooSmall << "]";
        if (c.line) {
            EXPECT_TRUE(fixture::SyslogHas(c.line)) << c.what << ": no syslog line [" << c.line << "]";
        }
    }
}

TEST(SystemPartition, ResizableOnlyWithOneOfTheTwoSystemSizes)
{
    BootDisk(273042, 1333332);
    // With partition 3 at 1333332 only the two sizes 273042 and 530082 count as resizable.
    EXPECT_EQ(UPDTIsSysPartitionResizable(273042), 1);
    EXPECT_EQ(UPDTIsSysPartitionResizable(530082), 1);
    EXPECT_EQ(UPDTIsSysPartitionResizable(273043), 0);
    EXPECT_EQ(UPDTIsSysPartitionResizable(0), 0);
}

TEST(SystemPartition, NoBootDiskIsNotEnough)
{
    fixture::LayOut(fixture::Appliance());
    // Without /dev/hda the partition lookups fail and both checks answer 0.
    EXPECT_EQ(UPDTCheckSysPartitionSize(0), 0);
    EXPECT_TRUE(fixture::SyslogHas("RCPartitionConfigs(/dev/hda1) failed"));
    EXPECT_EQ(UPDTIsSysPartitionResizable(273042), 0);
    EXPECT_TRUE(fixture::SyslogHas("RCPartitionConfigs(/dev/hda3) failed"));
}
