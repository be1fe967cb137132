// The disk stand-in: an image file at "/dev/sdX" answers the block size
// request and ATA commands through the platform layer as the kernel and the
// disk would; a node without a disk refuses to open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <scsi/scsi_ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "emulation_device.h"
#include "fixture.h"
#include "platform.h"

namespace
{

// Request block for the vendor pass-through sent with SCSI_IOCTL_SEND_COMMAND: the ATA registers
// go into cmd, and the emulated disk writes its answer back over cmd. cmd therefore holds 552
// bytes, more than the 512-byte data page the tests read from it.
struct MvCommand {
    uint32_t inlen = 540;
    // An outlen too small for the answer, such as the 100 used further down, makes the request
    // fail with EINVAL.
    uint32_t outlen = 540;
    unsigned char cmd[552] = {};
};

// Byte 0 marks the block as vendor-wrapped; a block starting with 0x12 is refused with EIO further
// down. Bytes 6 to 9 carry command, sector, feature and count, in that order, and byte 9 also
// carries the count register back, as the power test reads it.
MvCommand MvAta(unsigned char command, unsigned char sector, unsigned char feature, unsigned char count)
{
    MvCommand c;
    c.cmd[0] = 0x0C;
    c.cmd[4] = 6;
    c.cmd[6] = command;
    c.cmd[7] = sector;
    c.cmd[8] = feature;
    c.cmd[9] = count;
    return c;
}

} // namespace

// Each case takes its size from its backing. The whole disk reports its image's full size although
// the image is sparse, while the partition and md nodes, written as plain files, report their file
// lengths, 4096 and 1024.
TEST(DiskEmulation, SizeRequestGivesTheImageSize)
{
    // The 64-bit form of the request, which a 32-bit build writes 0x80041272.
    EXPECT_EQ(static_cast<unsigned long>(BLKGETSIZE64), 0x80081272UL);
    fixture::AddDisk(fixture::HealthyDisk("sda")); // 1,000,204,886,016 bytes, sparse
    fixture::WriteFile("/dev/sda3", std::string(4096, 'x'));
    fixture::WriteFile("/dev/md0", std::string(1024, 'x'));
    struct {
        const char *dev;
        uint64_t size;
    } cases[] = {{"/dev/sda", 1000204886016ULL}, {"/dev/sda3", 4096}, {"/dev/md0", 1024}};
    for (const auto &c : cases) {
        Fd dev(c.dev, O_RDONLY | O_NONBLOCK);
        ASSERT_GE(dev.fd, 0) << c.dev;
        uint64_t size = 0;
        ASSERT_EQ(PLATIoctl(dev.fd, BLKGETSIZE64, &size), 0) << c.dev;
        EXPECT_EQ(size, c.size) << c.dev;
    }
}

TEST(DiskEmulation, MissingDiskDoesNotOpen)
{
    fixture::MissingDisk("/dev/sdf");
    // errno is cleared first so that the ENXIO checked can only come from this open.
    errno = 0;
    EXPECT_EQ(open("/dev/sdf", O_RDONLY), -1);
    EXPECT_EQ(errno, ENXIO);
}

TEST(DiskEmulation, ArmedSizeFault)
{
    fixture::AddDisk(fixture::HealthyDisk("sda"));
    // The fault is armed for one call: the first size request fails with EIO and the next one
    // succeeds, so it clears after firing once.
    fixture::ArmFault("/dev/sda", "getsize", 1, EIO);
    Fd dev("/dev/sda", O_RDONLY | O_NONBLOCK);
    uint64_t size = 0;
    errno = 0;
    EXPECT_EQ(PLATIoctl(dev.fd, BLKGETSIZE64, &size), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(PLATIoctl(dev.fd, BLKGETSIZE64, &size), 0);
}

TEST(DiskEmulation, DriveCmdAnswersAsLibata)
{
    fixture::Disk disk = fixture::HealthyDisk("sda");
    fixture::AddDisk(disk);
    Fd dev("/dev/sda", O_RDONLY | O_NONBLOCK);

    // HDIO_DRIVE_CMD takes four register bytes followed by the data. A count of 1 asks for one
    // 512-byte sector, which lands at buff + 4 and must equal the disk's stored SMART values.
    unsigned char buff[4 + 512] = {0xB0, 0x00, 0xD0, 0x01};
    ASSERT_EQ(PLATIoctl(dev.fd, HDIO_DRIVE_CMD, buff), 0);
    EXPECT_EQ(0, memcmp(buff + 4, disk.smartValues.data(), 512));

    unsigned char power[4] = {0xE5, 0, 0, 0};
    // On return, the first bytes hold the status, error and count registers rather than the
    // command that was sent.
    ASSERT_EQ(PLATIoctl(dev.fd, HDIO_DRIVE_CMD, power), 0);
    EXPECT_EQ(power[0], 0x50) << "status register: ready";
    EXPECT_EQ(power[2], 0xFF) << "count register: active";

    unsigned char unknown[4] = {0xB0, 0x00, 0xDA, 0x00}; // SMART RETURN STATUS is not kept
    errno = 0;
    EXPECT_EQ(PLATIoctl(dev.fd, HDIO_DRIVE_CMD, unknown), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(unknown[0], 0x51) << "status register: error";
    EXPECT_EQ(unknown[1], 0x04) << "error register: aborted";

    unsigned char noData[4] = {0xEC, 0, 0, 0}; // IDENTIFY without room for its data
    errno = 0;
    // A count of 0 leaves no room for data, so a command that returns data is aborted with EIO.
    EXPECT_EQ(PLATIoctl(dev.fd, HDIO_DRIVE_CMD, noData), -1);
    EXPECT_EQ(errno, EIO);

    errno = 0;
    // A null argument is rejected with EINVAL.
    EXPECT_EQ(PLATIoctl(dev.fd, HDIO_DRIVE_CMD, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);

    uint16_t id[256];
    ASSERT_EQ(PLATIoctl(dev.fd, HDIO_GET_IDENTITY, id), 0);
    EXPECT_EQ(id[0], 0x0040) << "a fixed ATA disk";
}

TEST(DiskEmulation, PartitionRequestsReachTheirDisk)
{
    fixture::AddDisk(fixture::HealthyDisk("sdb"));
    // The partition node is a plain file, yet its request is logged against the parent disk
    // /dev/sdb, in four-byte hex form.
    fixture::WriteFile("/dev/sdb1", std::string(512, '\0'));
    Fd part("/dev/sdb1", O_RDONLY | O_NONBLOCK);
    unsigned char buff[4 + 512] = {0xB0, 0x00, 0xD0, 0x01};
    ASSERT_EQ(PLATIoctl(part.fd, HDIO_DRIVE_CMD, buff), 0);
    EXPECT_EQ(fixture::AtaCommands("/dev/sdb"), std::vector<std::string>{"B0 00 D0 01"});
}

TEST(DiskEmulation, EachControllerTakesOnlyItsOwnPath)
{
    fixture::AddDisk(fixture::HealthyDisk("sda"));
    fixture::Disk mv = fixture::HealthyDisk("sdb");
    mv.driver = "mvSata";
    fixture::AddDisk(mv);
    fixture::AddDisk(fixture::UsbDisk("sdc"));
    // A 0 means success. The plain disk answers both HDIO requests but not the vendor command. The
    // mvSata disk answers only the vendor command. The USB disk answers none: EINVAL for the HDIO
    // requests and EIO for the vendor path.
    struct {
        const char *dev;
        int driveCmdErr, identityErr, vendorErr;
    } cases[] = {
        {"/dev/sda", 0, 0, EIO},
        {"/dev/sdb", EINVAL, EINVAL, 0},
        {"/dev/sdc", EINVAL, EINVAL, EIO},
    };
    for (const auto &c : cases) {
        Fd dev(c.dev, O_RDONLY | O_NONBLOCK);
        unsigned char buff[4 + 512] = {0xB0, 0x00, 0xD0, 0x01};
        EXPECT_EQ(PLATIoctl(dev.fd, HDIO_DRIVE_CMD, buff), c.driveCmdErr ? -1 : 0) << c.dev;
        // errno is checked only on failure, since a successful call makes no promise about it.
        if (c.driveCmdErr) {
            EXPECT_EQ(errno, c.driveCmdErr) << c.dev << " HDIO_DRIVE_CMD";
        }
        uint16_t id[256];
        EXPECT_EQ(PLATIoctl(dev.fd, HDIO_GET_IDENTITY, id), c.identityErr ? -1 : 0) << c.dev;
        if (c.identityErr) {
            EXPECT_EQ(errno, c.identityErr) << c.dev << " HDIO_GET_IDENTITY";
        }
        MvCommand read = MvAta(0xB0, 0x00, 0xD0, 0x01);
        EXPECT_EQ(PLATIoctl(dev.fd, SCSI_IOCTL_SEND_COMMAND, &read), c.vendorErr ? -1 : 0) << c.dev;
        if (c.vendorErr) {
            EXPECT_EQ(errno, c.vendorErr) << c.dev << " SCSI_IOCTL_SEND_COMMAND";
        }
        errno = 0;
        // Every controller answers a request it does not handle with ENOTTY, not with its own
        // controller errors.
        EXPECT_EQ(PLATIoctl(dev.fd, BLKFLSBUF, nullptr), -1) << c.dev;
        EXPECT_EQ(errno, ENOTTY) << c.dev << " a request disks do not know";
    }
}

TEST(DiskEmulation, MarvellVendorCommandAnswersInPlaceOfTheCommandBlock)
{
    fixture::Disk disk = fixture::HealthyDisk("sdb");
    disk.driver = "mvSata";
    fixture::AddDisk(disk);
    Fd dev("/dev/sdb", O_RDONLY | O_NONBLOCK);

    MvCommand read = MvAta(0xEC, 0, 0, 1);
    // The 512-byte IDENTIFY page comes back over the command block itself, starting from its first
    // byte.
    ASSERT_EQ(PLATIoctl(dev.fd, SCSI_IOCTL_SEND_COMMAND, &read), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(read.cmd), 512),
              fixture::IdentifyPage(disk.serial, disk.firmware, disk.model));
    // The power state set here is what the count byte reports after the power check.
    fixture::SetDiskPower("/dev/sdb", 0x00);
    MvCommand power = MvAta(0xE5, 0, 0, 0);
    ASSERT_EQ(PLATIoctl(dev.fd, SCSI_IOCTL_SEND_COMMAND, &power), 0);
    EXPECT_EQ(power.cmd[9], 0x00) << "standby";

    MvCommand shortOut = MvAta(0xB0, 0x00, 0xD0, 0x01);
    shortOut.outlen = 100;
    errno = 0;
    EXPECT_EQ(PLATIoctl(dev.fd, SCSI_IOCTL_SEND_COMMAND, &shortOut), -1);
    EXPECT_EQ(errno, EINVAL);

    MvCommand other = MvAta(0xB0, 0x00, 0xD0, 0x01);
    other.cmd[0] = 0x12; // INQUIRY, not the vendor wrapping
    errno = 0;
    EXPECT_EQ(PLATIoctl(dev.fd, SCSI_IOCTL_SEND_COMMAND, &other), -1);
    EXPECT_EQ(errno, EIO);
}
