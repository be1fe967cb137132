// Disks as block devices: sizes, existence, model, single sectors, the
// backup-disk mark, copy progress, the disk record, partitions as the
// system's sfdisk lists them and the partition layouts of data disks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_disk.h"

namespace
{

// Tests disks at the block device level against fixture disks: sizes in sectors and MiB, the
// model, raw sector reads, the backup mark, copy progress files, the disk record and the partition
// tables that sfdisk reports. A disk that answers ENXIO counts as gone and returns 0 without a log
// line, while a path with no node is a logged failure. The DiskSector fixture clears the port mask
// cache and adds the storage disks before each test. PartitionLike writes a table shaped like one
// kLayouts row, so QORVPartitionCheckLayout can be checked against the rows that
// QORVPartitionLayoutGet returns, and kTB is the byte size of the fixture's 1 TB disks.
constexpr unsigned long long kTB = 1000204886016ULL; // 1953525168 sectors

class DiskSector : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QORVExternalDiskPortCacheReset();
        fixture::AddStorageDisks();
    }
    void TearDown() override { QORVExternalDiskPortCacheReset(); }
};

// Pads the text with NUL bytes to one full sector, which gives the exact bytes a sector read
// should return; every text used here is shorter than a sector.
std::string Sector(const std::string &text)
{
    std::string sector(DISK_SECTOR_SIZE, '\0');
    sector.replace(0, text.size(), text);
    return sector;
}

// Layouts as the system has written them: (version, RAID, partition 1,
// partition 2); partition 3 fills the rest of the disk.
struct Layout {
    int version;
    int raid;
    fixture::Partition p1, p2;
};
// Rows are in the order QORVPartitionLayoutGet numbers them. Indexes 0 to 5 hold RAID flag 0 for
// versions 1, 2, 3, 5, 6 and 7, and indexes 6 to 9 hold flag 1 for versions 1, 2, 6 and 7.
const Layout kLayouts[] = {
    {1, 0, {63, 273042, 0x83}, {273105, 787185, 0x82}},    {2, 0, {63, 4980087, 0x83}, {4980150, 1044225, 0x82}},
    {3, 0, {63, 530082, 0x83}, {530145, 787185, 0x82}},    {5, 0, {63, 722862, 0x83}, {722925, 594405, 0x82}},
    {6, 0, {63, 4980087, 0x83}, {4980150, 4192965, 0x82}}, {7, 0, {256, 4980480, 0x83}, {4980736, 4194304, 0x82}},
    {1, 1, {63, 1574307, 0xFD}, {1574370, 787185, 0xFD}},  {2, 1, {63, 4980087, 0xFD}, {4980150, 1044225, 0xFD}},
    {6, 1, {63, 4980087, 0xFD}, {4980150, 4192965, 0xFD}}, {7, 1, {256, 4980480, 0xFD}, {4980736, 4194304, 0xFD}},
};

void PartitionLike(const std::string &devPath, const Layout &layout)
{
    // Partition 3 starts 262144 sectors after partition 2 ends and runs to the last sector of a
    // kTB disk. For version 7 it starts at 4980736 + 4194304 + 262144 = 9437184 and holds
    // 1944087984 sectors, and it takes partition 1's type, as the layout rows require.
    unsigned long long dataStart = layout.p2.start + layout.p2.size + 262144;
    fixture::WritePartitionTable(devPath, {layout.p1, layout.p2, {dataStart, kTB / 512 - dataStart, layout.p1.type}});
}

} // namespace

TEST_F(DiskSector, SizeExistenceAndUsbSizeOfADisk)
{
    uint64_t ullSectors = 0;
    // Success returns 1 and gives the size in 512-byte sectors; kTB / 512 is 1953525168.
    EXPECT_EQ(QORVDiskSizeGet("/dev/sda", &ullSectors), 1);
    EXPECT_EQ(ullSectors, 1953525168u);
    EXPECT_EQ(QORVDiskIsExist("/dev/sda"), 1);
    uint64_t ullMiB = 0;
    // The USB info size is in MiB rounded down: 1000204886016 bytes >> 20 is 953869, and the
    // 16008609792-byte stick is exactly 15267 MiB.
    ASSERT_EQ(QORVDiskUSBGetInfo("sda", &ullMiB), 0);
    EXPECT_EQ(ullMiB, 953869u);
    ASSERT_EQ(QORVDiskUSBGetInfo("sde", &ullMiB), 0);
    EXPECT_EQ(ullMiB, 16008609792ULL >> 20);
}

TEST_F(DiskSector, DiskThatIsGoneIsNotAFailure)
{
    // The node exists but answers ENXIO, so the size and existence calls return 0 and log nothing.
    fixture::MissingDisk("/dev/sdc");
    size_t nLogLines = fixture::SyslogLines().size();
    uint64_t ullSectors = 7;
    EXPECT_EQ(QORVDiskSizeGet("/dev/sdc", &ullSectors), 0);
    EXPECT_EQ(QORVDiskIsExist("/dev/sdc"), 0);
    EXPECT_EQ(fixture::SyslogLines().size(), nLogLines) << "a disk that is gone (ENXIO) is not logged";

    // With no node at all, the size call logs a failure while the existence call simply returns 0.
    EXPECT_EQ(QORVDiskSizeGet("/dev/sdx", &ullSectors), -1) << "no node at all is a failure";
    EXPECT_TRUE(fixture::SyslogHas("Failed to open /dev/sdx, errno=No such file or directory"));
    EXPECT_EQ(QORVDiskIsExist("/dev/sdx"), 0);
    EXPECT_EQ(QORVDiskIsExist(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    uint64_t ullMiB;
    // The USB info call has no gone case and reports the gone disk as an I/O error.
    EXPECT_EQ(QORVDiskUSBGetInfo("sdc", &ullMiB), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_IO);

    // A failing size ioctl is a logged failure, and it also makes the disk count as absent.
    fixture::ArmFault("/dev/sda", "getsize", 0, EIO);
    EXPECT_EQ(QORVDiskSizeGet("/dev/sda", &ullSectors), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to ioctl /dev/sda, errno=Input/output error"));
    EXPECT_EQ(QORVDiskIsExist("/dev/sda"), 0);
}

TEST_F(DiskSector, ModelIsTheFirstLineTheKernelReports)
{
    char szModel[DISK_MODEL_SIZE];
    // The model is the first line of the disk's model file under /sys/block, found by the device
    // name.
    ASSERT_EQ(QORVLnxDiskGetModel("/dev/sda", szModel, sizeof(szModel)), 0);
    EXPECT_STREQ(szModel, "QV1000DM003");
    ASSERT_EQ(QORVLnxDiskGetModel("/dev/sde", szModel, sizeof(szModel)), 0);
    EXPECT_STREQ(szModel, "Flash Disk");

    // An empty model file and a missing one fail with different log lines.
    fixture::WriteFile("/sys/block/sdb/device/model", "");
    EXPECT_EQ(QORVLnxDiskGetModel("/dev/sdb", szModel, sizeof(szModel)), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed get disk model"));
    fixture::RemoveTree("/sys/block/sdb/device/model");
    EXPECT_EQ(QORVLnxDiskGetModel("/dev/sdb", szModel, sizeof(szModel)), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to open /sys/block/sdb/device/model"));
    EXPECT_EQ(QORVLnxDiskGetModel("/dev/sdx", szModel, sizeof(szModel)), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to open /dev/sdx. 2 (No such file or directory)"));
    // QV1000DM003 has 11 characters, which 5 bytes cannot hold.
    EXPECT_EQ(QORVLnxDiskGetModel("/dev/sda", szModel, 5), -1) << "the model does not fit";
}

TEST_F(DiskSector, OneSectorAnywhereOnTheDisk)
{
    // Sector 8388608 starts at 4 GiB, and sector 5000000000 lies beyond
    // what a 32-bit offset reaches; a 3 TB disk has both.
    fixture::Disk big = fixture::HealthyDisk("sdc");
    // 3000592982016 bytes is 5860533168 sectors, so sector 5000000000 lies inside the disk.
    big.sizeBytes = 3000592982016ULL;
    fixture::AddDisk(big);
    struct Case {
        uint64_t ullSector;
        std::string text;
    } cases[] = {{0, "first"}, {8388608, "at 4 GiB"}, {5000000000ULL, "beyond 2 TiB"}};
    for (const Case &c : cases) {
        // Each text is written at its sector's byte offset and then read back by sector number,
        // using a name without /dev/.
        fixture::WriteAt("/dev/sdc", c.ullSector * 512, Sector(c.text));
    }
    for (const Case &c : cases) {
        unsigned char sector[DISK_SECTOR_SIZE];
        ASSERT_EQ(QORVReadOneSectorFromDev("sdc", c.ullSector, sector), 0) << c.ullSector;
        EXPECT_EQ(std::string(reinterpret_cast<char *>(sector), DISK_SECTOR_SIZE), Sector(c.text))
            << "sector " << c.ullSector;
    }

    unsigned char sector[DISK_SECTOR_SIZE];
    EXPECT_EQ(QORVReadOneSectorFromDev("/dev/sdx", 0, sector), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    EXPECT_TRUE(fixture::SyslogHas("QORVReadOneSectorFromDev("));
    EXPECT_TRUE(fixture::SyslogHas("): failed to open device [/dev/sdx] (errno = 2)"));
    // The first sector past the end cannot be read in full; this is an I/O error logged as a
    // failed read.
    EXPECT_EQ(QORVReadOneSectorFromDev("sdc", big.sizeBytes / 512, sector), -1) << "past the end";
    EXPECT_EQ(QLIBCErrGet(), ERR_IO);
    EXPECT_TRUE(fixture::SyslogHas("failed to read device [/dev/sdc]"));
    // An injected EIO on read makes the call fail too, and a null name is a bad parameter.
    fixture::ArmFault("/dev/sdc", "read", 1, EIO);
    EXPECT_EQ(QORVReadOneSectorFromDev("sdc", 0, sector), -1);
    EXPECT_EQ(QORVReadOneSectorFromDev(nullptr, 0, sector), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST_F(DiskSector, BackupMarkIsTheTextAndItsEnd)
{
    unsigned char sector[DISK_SECTOR_SIZE];
    // The mark is a fixed text at sector 16064 followed by a NUL. A fresh disk has no mark, and
    // the text followed by any other byte is not one.
    EXPECT_EQ(QORVDiskBackupMarkCheck("sde", sector), -1);
    fixture::WriteAt("/dev/sde", 16064ULL * 512, std::string("U6S5B4B3K2P1M0GX"));
    EXPECT_EQ(QORVDiskBackupMarkCheck("sde", sector), -1) << "the mark must end after its text";
    fixture::WriteAt("/dev/sde", 16064ULL * 512, std::string("U6S5B4B3K2P1M0G\0rest", 20));
    // The mark is found with or without /dev/, and a disk with no node fails.
    EXPECT_EQ(QORVDiskBackupMarkCheck("/dev/sde", sector), 0);
    EXPECT_EQ(QORVDiskBackupMarkCheck("sdx", sector), -1);
}

TEST_F(DiskSector, CopyProgressInMiB)
{
    uint64_t ullDone = 5, ullTotal = 5;
    // A device's progress file is /tmp/qorvdd. plus its name and holds copied and total bytes;
    // 1073741824 and 4294967296 bytes are 1024 and 4096 MiB.
    fixture::WriteFile("/tmp/qorvdd.sdb", "1073741824/4294967296\n");
    ASSERT_EQ(QORVDiskDdProgressGet("/dev/sdb", &ullDone, &ullTotal), 0);
    EXPECT_EQ(ullDone, 1024u);
    EXPECT_EQ(ullTotal, 4096u);

    // Text that is not two numbers fails.
    fixture::WriteFile("/tmp/qorvdd.sdb", "copying\n");
    EXPECT_EQ(QORVDiskDdProgressGet("/dev/sdb", &ullDone, &ullTotal), -1);

    // No progress file: a copy not started, which is no error; the outputs
    // keep what they held.
    ullDone = ullTotal = 77;
    // The error code is cleared first, so the check after the call shows that the call set no
    // error.
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVDiskDdProgressGet("/dev/sda", &ullDone, &ullTotal), 0);
    EXPECT_EQ(QLIBCErrGet(), 0);
    EXPECT_EQ(ullDone, 77u);
    EXPECT_EQ(ullTotal, 77u);

    // A progress file that cannot be read is an error, not a copy not started.
    fixture::MakeDirs("/tmp/qorvdd.sdc");
    EXPECT_EQ(QORVDiskDdProgressGet("/dev/sdc", &ullDone, &ullTotal), -1);
}

TEST_F(DiskSector, DiskRecordOfADiskOrItsPartition)
{
    // A partition name gives its disk's record: the device path without the partition number, the
    // parsed index, type and partition, the disk's model and its whole size. The USB stick reports
    // its temperature as -1.
    struct Case {
        const char *szPath;
        const char *szDevPath;
        int nIndex, nType, nPartition;
        const char *szModel;
        unsigned long long ullBytes;
        int nTemperature;
    } cases[] = {
        {"/dev/sda", "/dev/sda", 1, DISK_TYPE_INTERNAL, 0, "QV1000DM003", kTB, 38},
        {"sdb3", "/dev/sdb", 2, DISK_TYPE_INTERNAL, 3, "QV1000DM003", kTB, 52},
        {"/dev/sde1", "/dev/sde", 5, DISK_TYPE_USB, 1, "Flash Disk", 16008609792ULL, -1},
    };
    for (const Case &c : cases) {
        DISK_INFO *pInfo = nullptr;
        // Success returns 1 with a record allocated by the call, which QORVDiskInfoFree releases.
        ASSERT_EQ(QORVDiskInfoGet(c.szPath, &pInfo), 1) << c.szPath;
        ASSERT_NE(pInfo, nullptr);
        EXPECT_STREQ(pInfo->szDevPath, c.szDevPath) << c.szPath;
        EXPECT_EQ(pInfo->stPath.nDiskIndex, c.nIndex) << c.szPath;
        EXPECT_EQ(pInfo->stPath.nDiskType, c.nType) << c.szPath;
        EXPECT_EQ(pInfo->stPath.nPartition, c.nPartition) << c.szPath;
        EXPECT_STREQ(pInfo->szModel, c.szModel) << c.szPath;
        EXPECT_EQ(pInfo->ullSizeBytes, c.ullBytes) << c.szPath;
        EXPECT_EQ(pInfo->nTemperature, c.nTemperature) << c.szPath;
        QORVDiskInfoFree(pInfo);
    }

    // A size that is not a whole number of sectors is rounded down.
    fixture::Disk odd = fixture::UsbDisk("sdf");
    // 1000100 bytes is 1953 whole sectors with 164 bytes left over, so the record reports 1953 *
    // 512 = 999936 bytes.
    odd.sizeBytes = 1000 * 1000 + 100;
    fixture::AddDisk(odd);
    DISK_INFO *pInfo = nullptr;
    ASSERT_EQ(QORVDiskInfoGet("sdf", &pInfo), 1);
    EXPECT_EQ(pInfo->ullSizeBytes, 1953u * 512);
    QORVDiskInfoFree(pInfo);

    pInfo = nullptr;
    // A gone disk returns 0 and leaves the pointer null. A missing node or a name that cannot be
    // parsed returns -1, also with no record, and freeing null is allowed.
    fixture::MissingDisk("/dev/sdc");
    EXPECT_EQ(QORVDiskInfoGet("/dev/sdc", &pInfo), 0);
    EXPECT_EQ(pInfo, nullptr);
    EXPECT_EQ(QORVDiskInfoGet("/dev/sdd", &pInfo), -1) << "no node for sdd";
    EXPECT_TRUE(fixture::SyslogHas("Failed to open /dev/sdd, errno=No such file or directory"));
    EXPECT_EQ(QORVDiskInfoGet("hda", &pInfo), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to parse disk path hda"));
    EXPECT_EQ(pInfo, nullptr);
    QORVDiskInfoFree(nullptr);
}

TEST_F(DiskSector, PartitionsAsSfdiskListsThem)
{
    // There are three primary entries, the second one extended, and two logical partitions inside
    // it, which take numbers 5 and 6.
    fixture::WritePartitionTable("/dev/sdb", {{2048, 409600, 0x83}, {411648, 1000000, 0x05}, {0, 0, 0}},
                                 {{413696, 20000, 0x0B}, {440000, 30000, 0x8E}});
    // Each call returns the size in sectors and writes the start and the type. The empty primary
    // slot 3 comes back as zeros rather than as DISK_PARTITION_NONE.
    struct Case {
        int n;
        uint64_t ullSize, ullStart;
        int nType;
    } cases[] = {
        {1, 409600, 2048, 0x83},  {2, 1000000, 411648, 0x05}, {3, 0, 0, 0},
        {5, 20000, 413696, 0x0B}, {6, 30000, 440000, 0x8E},
    };
    for (const Case &c : cases) {
        uint64_t ullStart = 1;
        int nType = -1;
        EXPECT_EQ(QORVDiskPartitionGet(c.n, "sdb", &ullStart, &nType), c.ullSize) << "partition " << c.n;
        EXPECT_EQ(ullStart, c.ullStart) << "partition " << c.n;
        EXPECT_EQ(nType, c.nType) << "partition " << c.n;
    }
    uint64_t ullStart;
    int nType;
    // A number past the last logical partition, the number 0, a disk with no table and a disk with
    // no node all return DISK_PARTITION_NONE.
    EXPECT_EQ(QORVDiskPartitionGet(7, "/dev/sdb", &ullStart, &nType), DISK_PARTITION_NONE);
    EXPECT_EQ(QORVDiskPartitionGet(1, "sda", &ullStart, &nType), DISK_PARTITION_NONE) << "no partition table";
    EXPECT_EQ(QORVDiskPartitionGet(1, "sdx", &ullStart, &nType), DISK_PARTITION_NONE);
    EXPECT_EQ(QORVDiskPartitionGet(0, "sdb", &ullStart, &nType), DISK_PARTITION_NONE);
    // A name is one argument of sfdisk, never shell text.
    EXPECT_EQ(QORVDiskPartitionGet(1, "sdb; touch /tmp/owned", &ullStart, &nType), DISK_PARTITION_NONE);
    // The file check proves that the command after the semicolon was not run.
    EXPECT_FALSE(fixture::Exists("/tmp/owned"));
}

TEST_F(DiskSector, ExtendedChainThatLoopsEndsAtTheLoop)
{
    // The extended partition starts at 100, and logical partitions 5 and 6 start at 101 and 201.
    // The record at sector 200 is overwritten below so that its link points back to itself.
    fixture::WritePartitionTable("/dev/sdb", {{100, 1000, 0x05}}, {{101, 10, 0x83}, {201, 10, 0x8E}});
    // The second record's link points back at itself.
    std::string link(16, '\0');
    // The link is the second entry of the record's table, at byte 446 + 16 of sector 200. Byte 4
    // is its type, and bytes 8 and 12 start the little-endian start and size.
    link[4] = 0x05;
    link[8] = 100; // relative to the extended partition: sector 200
    link[12] = 10;
    fixture::WriteAt("/dev/sdb", 200 * 512 + 462, link);
    uint64_t ullStart = 0;
    int nType = 0;
    // Partition 6 is still read from the record at 200. Its link leads back to the same record, so
    // the walk stops there and partition 7 is none.
    EXPECT_EQ(QORVDiskPartitionGet(6, "sdb", &ullStart, &nType), 10u);
    EXPECT_EQ(ullStart, 201u);
    EXPECT_EQ(QORVDiskPartitionGet(7, "sdb", &ullStart, &nType), DISK_PARTITION_NONE);
}

TEST_F(DiskSector, EachLayoutIsRecognisedWithItsOwnRaidFlagOnly)
{
    // Each row's table is recognised only with its own RAID flag, and the call also returns the
    // row's version; a null version pointer is accepted.
    for (const Layout &layout : kLayouts) {
        PartitionLike("/dev/sda", layout);
        int nVersion = -1;
        EXPECT_EQ(QORVPartitionCheckLayout("sda", layout.raid, &nVersion), 1)
            << "version " << layout.version << " raid " << layout.raid;
        EXPECT_EQ(nVersion, layout.version);
        EXPECT_EQ(QORVPartitionCheckLayout("/dev/sda", !layout.raid, nullptr), 0)
            << "version " << layout.version << " raid " << layout.raid << " with the other RAID flag";
    }
    // One sector off in partition 2 matches no row.
    Layout off = kLayouts[5];
    // kLayouts[5] is version 7 with flag 0, and taking one sector off its partition 2 makes the
    // table match no row.
    off.p2.size -= 1;
    PartitionLike("/dev/sda", off);
    EXPECT_EQ(QORVPartitionCheckLayout("sda", 0, nullptr), 0);

    // A disk without a table does not match and logs that partition 1 is missing, and a null name
    // does not match either.
    EXPECT_EQ(QORVPartitionCheckLayout("sdb", 0, nullptr), 0) << "sdb has no partition table";
    EXPECT_TRUE(fixture::SyslogHas("sdb: dont contain partition [1]"));
    EXPECT_EQ(QORVPartitionCheckLayout(nullptr, 0, nullptr), 0);
}

TEST(PartitionLayout, RowsByVersionAndRaidFlag)
{
    // Version 0 picks the same rows as version 7, a combination with no row gives -1, and every
    // other row number is the row's position in kLayouts.
    struct Case {
        int version, raid, row;
    } cases[] = {{0, 1, 9},  {0, 0, 5},  {7, 0, 5},  {1, 0, 0},  {1, 1, 6}, {3, 0, 2},
                 {3, 1, -1}, {5, 1, -1}, {4, 0, -1}, {8, 0, -1}, {6, 1, 8}, {2, 1, 7}};
    for (const Case &c : cases) {
        EXPECT_EQ(QORVPartitionLayoutGet(c.version, c.raid), c.row) << "version " << c.version << " raid " << c.raid;
    }
    for (const Layout &layout : kLayouts) {
        int row = QORVPartitionLayoutGet(layout.version, layout.raid);
        ASSERT_GE(row, 0);
        // Each row holds the sizes of partitions 1 and 2. For partition 3 it holds no fixed start,
        // and the same type as partition 1.
        const DISK_PART_LAYOUT &l = gQorvPartLayouts[row];
        EXPECT_EQ(l.ullSysSize, layout.p1.size);
        EXPECT_EQ(l.ullSwapSize, layout.p2.size);
        EXPECT_EQ(l.rgPart[2].ullStart, DISK_PARTITION_NONE);
        EXPECT_EQ(l.rgPart[2].uType, layout.p1.type);
    }
}
