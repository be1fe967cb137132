// The md array stand-in: "/dev/mdN" answers the md driver's requests from
// the emulation state while the array runs, ENODEV when it does not, and
// reads as a block device node with the md driver's numbers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/major.h>
#include <linux/raid/md_u.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "emulation_device.h"
#include "fixture.h"
#include "fixture_raid.h"
#include "platform.h"

TEST(MdEmulation, RunningArrayAnswersTheMdRequests)
{
    // This checks the header's value of GET_ARRAY_INFO against a fixed number before the
    // emulation's answer to it is relied on.
    EXPECT_EQ(static_cast<unsigned long>(GET_ARRAY_INFO), 0x80480911UL);
    fixture::RaidArray array = fixture::DegradedRaid1Resyncing(2, 3);
    fixture::AddRaid(array);
    Fd md("/dev/md2", O_RDONLY);
    ASSERT_GE(md.fd, 0);

    // The answers come from the emulation state of the array added above. The size is in KiB: 60 *
    // 1024 KiB matches the 60 MiB that BLKGETSIZE64 reports below.
    mdu_array_info_t info{};
    ASSERT_EQ(PLATIoctl(md.fd, GET_ARRAY_INFO, &info), 0);
    EXPECT_EQ(info.level, 1);
    EXPECT_EQ(info.raid_disks, 2);
    EXPECT_EQ(info.active_disks, 1);
    EXPECT_EQ(info.spare_disks, 1);
    EXPECT_EQ(info.major_version, 1);
    EXPECT_EQ(info.minor_version, 2);
    EXPECT_EQ(info.size, 60 * 1024);

    int status = -1;
    ASSERT_EQ(PLATIoctl(md.fd, PLAT_MD_ARRAY_STATUS, &status), 0);
    EXPECT_EQ(status, 1);
    uint64_t sync[3] = {};
    ASSERT_EQ(PLATIoctl(md.fd, PLAT_MD_SYNC_STATUS, sync), 0);
    EXPECT_EQ(sync[0], 1u);
    EXPECT_EQ(sync[1], 2048u);
    EXPECT_EQ(sync[2], 122880u);
    uint64_t cbSize = 0;
    ASSERT_EQ(PLATIoctl(md.fd, BLKGETSIZE64, &cbSize), 0);
    EXPECT_EQ(cbSize, 60ULL * 1024 * 1024) << "a raid1 is the size of one member";
}

TEST(MdEmulation, ArrayThatDoesNotRunAnswersEnodev)
{
    fixture::AddRaid(fixture::InactiveArray(3));
    Fd md("/dev/md3", O_RDONLY);
    // Opening an array that does not run still works; only the md requests on it fail.
    ASSERT_GE(md.fd, 0);
    mdu_array_info_t info{};
    int status;
    uint64_t sync[3];
    errno = 0;
    EXPECT_EQ(PLATIoctl(md.fd, GET_ARRAY_INFO, &info), -1);
    EXPECT_EQ(errno, ENODEV);
    errno = 0;
    EXPECT_EQ(PLATIoctl(md.fd, PLAT_MD_ARRAY_STATUS, &status), -1);
    EXPECT_EQ(errno, ENODEV);
    errno = 0;
    EXPECT_EQ(PLATIoctl(md.fd, PLAT_MD_SYNC_STATUS, sync), -1);
    EXPECT_EQ(errno, ENODEV);

    // The md requests mean nothing to a disk.
    fixture::AddDisk(fixture::HealthyDisk("sda"));
    Fd disk("/dev/sda", O_RDONLY);
    errno = 0;
    // The same request on a disk node gets ENOTTY rather than ENODEV, so only md nodes answer md
    // requests.
    EXPECT_EQ(PLATIoctl(disk.fd, GET_ARRAY_INFO, &info), -1);
    EXPECT_EQ(errno, ENOTTY);
}

TEST(MdEmulation, ArmedFaultsFailTheirRequest)
{
    fixture::AddRaid(fixture::HealthyRaid5(2));
    // Count 2 fails only the second GET_ARRAY_INFO. Count 0 fails every sync-status request,
    // including the first.
    fixture::ArmFault("/dev/md2", "array_info", 2, EIO);
    fixture::ArmFault("/dev/md2", "sync_status", 0, EINVAL);
    Fd md("/dev/md2", O_RDONLY);
    mdu_array_info_t info{};
    uint64_t sync[3];
    EXPECT_EQ(PLATIoctl(md.fd, GET_ARRAY_INFO, &info), 0);
    errno = 0;
    EXPECT_EQ(PLATIoctl(md.fd, GET_ARRAY_INFO, &info), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(PLATIoctl(md.fd, GET_ARRAY_INFO, &info), 0);
    errno = 0;
    EXPECT_EQ(PLATIoctl(md.fd, PLAT_MD_SYNC_STATUS, sync), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST(MdEmulation, ArrayNodesCarryTheMdDriversNumbers)
{
    // /proc/devices is laid out with 253 as the major that md_d nodes are expected to carry.
    fixture::ProcFile("/proc/devices", fixture::ProcDevicesText(253));
    fixture::AddRaid(fixture::HealthyRaid5(101));
    fixture::WriteFile("/dev/md_d2", std::string(4096, '\0'));
    fixture::WriteFile("/dev/sdq", "");
    struct {
        const char *dev;
        unsigned major, minor;
    } cases[] = {{"/dev/md101", 9, 101}, {"/dev/md_d2", 253, 128}};
    for (const auto &c : cases) {
        Fd fd(c.dev, O_RDONLY);
        struct stat st {
        };
        ASSERT_EQ(PLATFstat(fd.fd, &st), 0) << c.dev;
        EXPECT_TRUE(S_ISBLK(st.st_mode)) << c.dev;
        EXPECT_EQ(major(st.st_rdev), c.major) << c.dev;
        EXPECT_EQ(minor(st.st_rdev), c.minor) << c.dev;
    }
    // Anything else is what fstat says.
    Fd disk("/dev/sdq", O_RDONLY);
    struct stat st {
    };
    // sdq is an empty regular file outside the md names, so PLATFstat passes the kernel's answer
    // through unchanged.
    ASSERT_EQ(PLATFstat(disk.fd, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}
