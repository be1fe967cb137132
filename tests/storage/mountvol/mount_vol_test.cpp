// Lists of mounted volumes over real mounts: internal volumes on spaces
// (mounted, not mounted, busy), a USB disk the hot-plug handling is
// formatting, and the volume of a path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_raid.h"
#include "fixture_service.h"
#include "fixture_space.h"
#include "fixture_usb.h"
#include "qlib_err.h"
#include "qorv_mountvol.h"

namespace
{

// Owns a list from the enum calls and frees it when it goes out of scope; Paths gives the list
// order and ByPath the first node with that volume path, or null.
struct Chain {
    QORVVOLINFOLIST *p = nullptr;
    ~Chain() { QORVVolInfoListFree(p); }
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (const QORVVOLINFOLIST *n = p; n; n = n->pNext) {
            paths.emplace_back(n->szVolPath);
        }
        return paths;
    }
    const QORVVOLINFOLIST *ByPath(const std::string &path) const
    {
        for (const QORVVOLINFOLIST *n = p; n; n = n->pNext) {
            if (path == n->szVolPath) {
                return n;
            }
        }
        return nullptr;
    }
};

// A space-map entry for /dev/mdN used at reference, so MdVolume(3, "/volume2") ties "/dev/md3" to
// "/volume2".
fixture::MapSpace MdVolume(int md, const std::string &reference)
{
    std::string path = "/dev/md" + std::to_string(md);
    return {path, reference, {{path}}, {}, {}};
}

fixture::RaidArray Array(fixture::RaidArray array)
{
    // The uuid is cleared on each array before it is added.
    array.uuid.clear();
    return array;
}

// /volume1 mounted, /volume2 a space without a mount, /volume3 mounted on
// a space that a build task works on.
pid_t LayOutInternal()
{
    fixture::LayOut(fixture::StorageAppliance());
    fixture::MakeDirs("/tmp/space");
    // The child's pid is written into the build task, so the task is held by a live process until
    // ChildEndSignal ends it at the test's end.
    pid_t job = fixture::DaemonChild({"storage-manager"});
    fixture::AddRaid(Array(fixture::HealthyRaid5(2, 3)));
    fixture::AddRaid(Array(fixture::HealthyRaid5(3, 4)));
    fixture::AddRaid(Array(fixture::HealthyRaid5(4, 5)));
    // The map lists md3, md2, md4 in that order, so "first space of the map" means /volume2, not
    // /volume1.
    fixture::WriteSpaceMap({MdVolume(3, "/volume2"), MdVolume(2, "/volume1"), MdVolume(4, "/volume3")});
    fixture::WriteBuildTask(job, 1,
                            {{"pid", std::to_string(job)},
                             {"path", "/volume3"},
                             {"space_type", "1"},
                             {"device_type", "2"},
                             {"build_task", "3"},
                             {"step", "9"},
                             {"building_devices", "/dev/md4"}});
    // Sizes are in MiB: 16 here gives ullTotalBytes of 16 << 20 for /volume1.
    fixture::LayOutVolumes({{"/volume1", 16}, {"/volume3", 8}});
    fixture::MakeDirs("/volume2");
    return job;
}

// USB disk 1 mounted whole at "/volumeUSB1/usbshare", listed in the
// device tables and the kernel's device list.
void LayOutUsbDisk(const std::string &applying)
{
    fixture::ExternalDisk("sdq", true, 1, "GUID-Q");
    fixture::WriteFile("/tmp/usbtab", "sdq=/devices/usb1/1-1/1/2\n");
    fixture::UsbIdMap();
    fixture::UsbProcDevices(fixture::UsbDeviceBlock({}));
    // The 4 gives the USB volume 4 << 20 total bytes.
    fixture::MountExternal("/dev/sdq", "/volumeUSB1/usbshare", 4);
    fixture::WriteFile("/tmp/usbdiskapplying", applying);
}

} // namespace

TEST(MountVolEnum, InternalVolumesMountedNotMountedAndBusy)
{
    pid_t job = LayOutInternal();
    Chain chain{QORVMountVolInfoEnum(0)};
    // The enum returns the volumes sorted by path although the map is not.
    EXPECT_EQ(chain.Paths(), (std::vector<std::string>{"/volume1", "/volume2", "/volume3"}));
    const QORVVOLINFOLIST *one = chain.ByPath("/volume1");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->nNumber, 1);
    EXPECT_EQ(one->nKind, QORV_VOLUME_INTERNAL);
    EXPECT_EQ(one->blMounted, 1);
    EXPECT_EQ(one->blWritable, 1);
    EXPECT_EQ(one->ullTotalBytes, 16ULL << 20);
    EXPECT_STREQ(one->szDevice, "/dev/md2");
    const QORVVOLINFOLIST *two = chain.ByPath("/volume2");
    ASSERT_NE(two, nullptr);
    // A space with no mount reports file-system type -1, zero bytes and not writable.
    EXPECT_EQ(two->blMounted, 0);
    EXPECT_EQ(two->nFSType, -1);
    EXPECT_EQ(two->ullTotalBytes, 0u);
    EXPECT_EQ(two->blWritable, 0);
    const QORVVOLINFOLIST *three = chain.ByPath("/volume3");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->blMounted, 1);
    EXPECT_EQ(three->blWritable, 0) << "a space being built takes no data";

    Chain first{QORVMountVolInfoEnum(1)};
    EXPECT_EQ(first.Paths(), (std::vector<std::string>{"/volume2"})) << "the first space of the map only";
    Chain all{QORVMountVolAllEnum(1, QORV_VOLUME_INTERNAL | QORV_VOLUME_USB)};
    EXPECT_EQ(all.Paths(), (std::vector<std::string>{"/volume2"}));

    fixture::MakeDirs("/volume1/x");
    fixture::MakeDirs("/volume7/x");
    QORVVOLINFOLIST info;
    // A path below a volume resolves to that volume, and the single record has pNext cleared.
    ASSERT_EQ(QORVMountVolInfoGet("/volume1/x", &info), 0);
    EXPECT_STREQ(info.szVolPath, "/volume1");
    EXPECT_EQ(info.pNext, nullptr);
    // /volume7/x exists but lies on no volume, which gives QORV_MOUNTVOL_ERR_NO_VOLUME; a path
    // that does not exist gives ERR_BAD_PARAMETER instead.
    EXPECT_EQ(QORVMountVolInfoGet("/volume7/x", &info), -1);
    EXPECT_EQ(QLIBCErrGet(), QORV_MOUNTVOL_ERR_NO_VOLUME);
    EXPECT_EQ(QORVMountVolInfoGet("/volume1/missing", &info), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    fixture::ChildEndSignal(job, 0);
}

TEST(MountVolEnum, UsbDiskVolumesAndTheirWritability)
{
    struct Case {
        std::string applying;
        int writable;
    } cases[] = {
        {"sdq=formatting\n", 0},
        {"sdq=fsck\n", 0},
        {"sdq=done\n", 1},
        {"sdr=formatting\n", 1},
    };
    LayOutUsbDisk("");
    for (const Case &c : cases) {
        fixture::WriteFile("/tmp/usbdiskapplying", c.applying);
        Chain chain{QORVMountVolAllEnum(0, QORV_VOLUME_USB)};
        ASSERT_EQ(chain.Paths(), (std::vector<std::string>{"/volumeUSB1/usbshare"})) << c.applying;
        EXPECT_EQ(chain.p->nKind, QORV_VOLUME_USB);
        EXPECT_EQ(chain.p->nNumber, 1);
        EXPECT_EQ(chain.p->blMounted, 1);
        EXPECT_EQ(chain.p->ullTotalBytes, 4ULL << 20);
        EXPECT_EQ(chain.p->blWritable, c.writable) << c.applying;
    }
}

TEST(MountVolInfoGet, PathBelowAUsbShare)
{
    LayOutUsbDisk("sdq=done\n");
    fixture::MakeDirs("/volumeUSB1/usbshare/dir");
    QORVVOLINFOLIST info;
    ASSERT_EQ(QORVMountVolInfoGet("/volumeUSB1/usbshare/dir", &info), 0);
    EXPECT_STREQ(info.szVolPath, "/volumeUSB1/usbshare");
    EXPECT_EQ(info.nKind, QORV_VOLUME_USB);
    EXPECT_EQ(info.nContainer, 8);
    EXPECT_STREQ(info.szDevice, "/dev/sdq");
    EXPECT_EQ(info.blWritable, 1);
    EXPECT_EQ(info.ullTotalBytes, 4ULL << 20);
}

// The first n components of an absolute path are copied: "/a/b/c" with n = 2 gives "/a/b"; too
// many components or a relative path fail, and the buffer must hold the prefix and its terminator,
// so "/abc" needs 5 bytes and 4 fail.
TEST(MountVolPathPrefix, FirstComponents)
{
    struct Case {
        const char *path;
        int n;
        size_t cb;
        int result;
        const char *prefix;
    } cases[] = {
        {"/a/b/c", 2, 64, 0, "/a/b"}, {"/a/b/c", 1, 64, 0, "/a"}, {"/a/b/c", 3, 64, 0, "/a/b/c"},
        {"/a/b/c", 4, 64, -1, ""},    {"a/b", 1, 64, -1, ""},     {"/abc/d", 1, 4, -1, ""},
        {"/abc/d", 1, 5, 0, "/abc"},
    };
    for (const Case &c : cases) {
        char buf[64] = {};
        EXPECT_EQ(MountVolPathPrefix(c.path, c.n, buf, c.cb), c.result) << c.path << " " << c.n;
        if (c.result == 0) {
            EXPECT_STREQ(buf, c.prefix);
        } else {
            EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
        }
    }
}
