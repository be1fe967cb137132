// Mounting a stand-in image through the platform layer, and telling which
// device a folder has mounted on it: the stand-in's own loop device, never
// another image's, nor a folder with nothing mounted.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include "fixture.h"
#include "platform.h"

TEST(MountEmulation, AFolderTellsTheStandInMountedOnIt)
{
    fixture::LayOutBootPartition({"ext2", 2048, {{"zImage", "kernel"}}});
    fixture::MakeDirs("/run/boot");
    fixture::MakeDirs("/run/other");
    EXPECT_EQ(PLATMountedFrom("/run/boot", "/dev/qorvboot2"), 0) << "nothing is mounted yet";

    ASSERT_EQ(PLATMount("/dev/qorvboot2", "/run/boot", "ext2", MS_SILENT, nullptr), 0);
    EXPECT_EQ(fixture::ReadFile("/run/boot/zImage"), "kernel");
    EXPECT_EQ(PLATMountedFrom("/run/boot", "/dev/qorvboot2"), 1);
    EXPECT_EQ(PLATMountedFrom("/run/boot/", "/dev/qorvboot2"), 1);
    EXPECT_EQ(PLATMountedFrom("/run/other", "/dev/qorvboot2"), 0) << "a folder with nothing mounted";
    EXPECT_EQ(PLATMountedFrom("/run/missing", "/dev/qorvboot2"), 0);
    EXPECT_EQ(PLATMount("/dev/qorvboot2", "/run/other", "ext2", MS_SILENT, nullptr), -1) << "one mount per image";

    // Another image mounted on a folder is that image's, not this one's.
    fixture::MakeExtImage("/dev/qorvboot3", "ext2", 4);
    ASSERT_EQ(PLATMount("/dev/qorvboot3", "/run/other", "ext2", MS_SILENT, nullptr), 0);
    EXPECT_EQ(PLATMountedFrom("/run/other", "/dev/qorvboot2"), 0);
    EXPECT_EQ(PLATMountedFrom("/run/other", "/dev/qorvboot3"), 1);
    fixture::Mount("tmpfs", "/run/tmp");
    EXPECT_EQ(PLATMountedFrom("/run/tmp", "/dev/qorvboot2"), 0);

    ASSERT_EQ(umount("/run/boot"), 0);
    ASSERT_EQ(umount("/run/other"), 0);
    EXPECT_EQ(PLATMountedFrom("/run/boot", "/dev/qorvboot2"), 0) << "unmounted";
    EXPECT_EQ(PLATMountedFrom("/run/boot", nullptr), -1);
}
