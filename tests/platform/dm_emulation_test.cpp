// Device-mapper stand-ins: a logical volume's "/dev/mapper" node, reached
// also through its group's "/dev/vg<N>" entry, and a layer device answer
// BLKGETSIZE64 with the size of the device they stand for, and nothing
// else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "emulation_device.h"
#include "fixture.h"
#include "fixture_lvm.h"
#include "platform.h"

namespace
{

// BLKGETSIZE64 of a path: the size, or -errno.
long long SizeOf(const std::string &path)
{
    // Fd closes the descriptor when SizeOf returns; a failed open leaves open's errno in place, so
    // a missing path comes back as -ENOENT rather than an ioctl error.
    Fd dev(path, O_RDONLY);
    if (dev.fd < 0) {
        return -errno;
    }
    uint64_t size = 0;
    if (PLATIoctl(dev.fd, BLKGETSIZE64, &size) != 0) {
        return -errno;
    }
    return static_cast<long long>(size);
}

} // namespace

TEST(DmEmulation, MappedDevicesTellTheirSize)
{
    // The volume_1 of the group AppVg(1, ...) is expected at 1 GiB (1LL << 30), as the first two
    // checks read; iscsi_1 is added beside it at 3 TiB (3ULL << 40).
    fixture::LvmVg vg = fixture::AppVg(1, "/dev/md2");
    vg.lvs.push_back({"iscsi_1", "LvUuid-iscsi", 3ULL << 40, "", ""});
    fixture::LayOutLvm({{vg}, {}});
    fixture::WriteFile("/dev/mapper/cachedev_0", "");
    // The layer device's size is its file's length, so truncating it to 1 MiB makes BLKGETSIZE64
    // report 1 << 20.
    ASSERT_EQ(0, truncate("/dev/mapper/cachedev_0", 1 << 20));
    fixture::MakeDirs("/dev/vg7");
    fixture::WriteFile("/dev/vg7/volume_7", std::string(4096, '\0'));

    EXPECT_EQ(1LL << 30, SizeOf("/dev/mapper/vg1-volume_1"));
    EXPECT_EQ(1LL << 30, SizeOf("/dev/vg1/volume_1"));
    EXPECT_EQ(3LL << 40, SizeOf("/dev/vg1/iscsi_1"));
    EXPECT_EQ(1LL << 20, SizeOf("/dev/mapper/cachedev_0"));
    EXPECT_EQ(4096, SizeOf("/dev/vg7/volume_7"));

    Fd dev("/dev/mapper/vg1-volume_1", O_RDONLY);
    int value = 0;
    // Only BLKGETSIZE64 is answered on a mapped device; any other request, such as BLKROGET here,
    // fails with ENOTTY.
    EXPECT_EQ(-1, PLATIoctl(dev.fd, BLKROGET, &value));
    EXPECT_EQ(ENOTTY, errno);
}

TEST(DmEmulation, OnlyMapperAndGroupEntriesAreMappedDevices)
{
    fixture::MakeDirs("/dev/vgx");
    fixture::MakeDirs("/dev/mapper/deeper");
    // A group folder with no number after "vg", a node one folder deeper under /dev/mapper, and a
    // bare "/dev/vg" all count as plain files.
    for (const char *path : {"/dev/vgx/volume_1", "/dev/mapper/deeper/node", "/dev/vg/volume_1"}) {
        SCOPED_TRACE(path);
        fixture::WriteFile(path, std::string(512, '\0'));
        EXPECT_EQ(-ENOTTY, SizeOf(path));
    }
}

TEST(DmEmulation, ArmedFaultFailsTheSize)
{
    fixture::LayOutLvm({{fixture::AppVg(2, "/dev/md3")}, {}});
    // The fault is armed on the /dev/mapper name but hit through the /dev/vg2 name, so both names
    // share one fault count; count 2 fails only the second request.
    fixture::ArmFault("/dev/mapper/vg2-volume_2", "getsize", 2, EIO);
    EXPECT_EQ(1LL << 30, SizeOf("/dev/vg2/volume_2"));
    EXPECT_EQ(-EIO, SizeOf("/dev/vg2/volume_2"));
    EXPECT_EQ(1LL << 30, SizeOf("/dev/vg2/volume_2"));
}
