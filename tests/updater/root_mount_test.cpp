// Mounting the system disk's root partition at "/tmpRoot" and forcing it
// off again, with real mounts in the sandbox.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fixture.h"
#include "version.h"

namespace
{

// The "/proc/mounts" lines of a mount point: "<source> <type>" each.
std::vector<std::string> MountsAt(const std::string &path)
{
    // Each /proc/mounts line starts with source, mount point and type; only lines whose mount
    // point equals path are kept, as "source type", e.g. "/dev/md0 tmpfs".
    std::vector<std::string> found;
    std::istringstream lines(fixture::ReadFile("/proc/mounts"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string source, dir, type;
        // The && keeps lines that lack any of the three fields out of the match.
        if (fields >> source >> dir >> type && dir == path) {
            found.push_back(source.append(" ").append(type));
        }
    }
    return found;
}

} // namespace

TEST(RootPartition, MountsTheDeviceAtANewFolderAndForcesItOff)
{
    // Build number 1922 on the image lets the VERSION read through the mount show the right device
    // was mounted.
    fixture::Appliance disk;
    disk.buildnumber = "1922";
    fixture::SystemDiskImage("/dev/md0", disk);
    // The mount point must not exist yet, so the call has to create it.
    ASSERT_FALSE(fixture::Exists(UPDT_ROOT_MOUNT));

    ASSERT_EQ(UPDTMountRootPartition("/dev/md0", UPDT_ROOT_MOUNT), 0);
    ASSERT_EQ(MountsAt(UPDT_ROOT_MOUNT).size(), 1u);
    EXPECT_NE(fixture::ReadFile("/tmpRoot/etc.defaults/VERSION").find("buildnumber=\"1922\""), std::string::npos);

    EXPECT_EQ(UPDTUmountForce(UPDT_ROOT_MOUNT), 0);
    EXPECT_TRUE(MountsAt(UPDT_ROOT_MOUNT).empty());
    // Once unmounted, a second forced unmount returns umount's nonzero code instead of 0.
    EXPECT_NE(UPDTUmountForce(UPDT_ROOT_MOUNT), 0) << "a path that is not mounted gives umount's failure code";
}

TEST(RootPartition, TheSameDeviceAlreadyMountedThereIsNotMountedAgain)
{
    // A tmpfs with source name /dev/md0 looks like the same device already there, so the call logs
    // and leaves the single mount.
    fixture::Mount("tmpfs", UPDT_ROOT_MOUNT, "", "/dev/md0");
    ASSERT_EQ(UPDTMountRootPartition("/dev/md0", UPDT_ROOT_MOUNT), 0);
    EXPECT_EQ(MountsAt(UPDT_ROOT_MOUNT), std::vector<std::string>{"/dev/md0 tmpfs"});
    EXPECT_TRUE(fixture::SyslogHas("already mounted. dev=/dev/md0, path=/tmpRoot"));
}

TEST(RootPartition, AnotherDeviceMountedThereGetsTheRootMountedOnTop)
{
    // A different source at the mount point does not stop the call; the root goes on top, giving
    // two entries.
    fixture::Mount("tmpfs", UPDT_ROOT_MOUNT, "", "/dev/sdq1");
    fixture::SystemDiskImage("/dev/md0", fixture::Appliance());
    ASSERT_EQ(UPDTMountRootPartition("/dev/md0", UPDT_ROOT_MOUNT), 0);
    EXPECT_EQ(MountsAt(UPDT_ROOT_MOUNT).size(), 2u);
    EXPECT_TRUE(fixture::Exists("/tmpRoot/etc.defaults/VERSION"));
}

TEST(RootPartition, FailuresGiveTheFailingCommandsExitCode)
{
    // mount ends with 32 for a device it cannot mount: a zeroed image has no
    // file system.
    fixture::AddPartition("md0", 16 << 20);
    // A 16 MiB zeroed partition has no file system, so mount exits 32 and the call passes that
    // code on.
    int ret = UPDTMountRootPartition("/dev/md0", UPDT_ROOT_MOUNT);
    EXPECT_EQ(ret, 32);
    EXPECT_TRUE(fixture::SyslogHas("mount root partition failed. devPath=/dev/md0, path=/tmpRoot"));
    EXPECT_TRUE(MountsAt(UPDT_ROOT_MOUNT).empty());

    // mkdir -p ends with 1 below a regular file.
    fixture::WriteFile("/tmp/plain", "");
    // mkdir -p cannot create a folder below the regular file /tmp/plain, and its exit code 1 is
    // returned.
    EXPECT_EQ(UPDTMountRootPartition("/dev/md0", "/tmp/plain/root"), 1);
    EXPECT_TRUE(fixture::SyslogHas("fail to make directory :/tmp/plain/root"));
}

TEST(RootPartition, NamesReachTheToolsAsTheyAreNeverThroughAShell)
{
    // Run through a shell, "$(...)" or ";" would create /tmp/ran1 or /tmp/ran2; the checks below
    // require the literal path to be mounted and neither file to appear.
    const std::string path = "/tmp/root $(touch /tmp/ran1);touch /tmp/ran2";
    fixture::SystemDiskImage("/dev/md0", fixture::Appliance());
    ASSERT_EQ(UPDTMountRootPartition("/dev/md0", path.c_str()), 0);
    EXPECT_TRUE(fixture::Exists(path + "/etc.defaults/VERSION"));
    EXPECT_EQ(UPDTUmountForce(path.c_str()), 0);
    EXPECT_FALSE(fixture::Exists("/tmp/ran1"));
    EXPECT_FALSE(fixture::Exists("/tmp/ran2"));
}
