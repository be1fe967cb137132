// Deleting spaces on one unit: a pool vg1 over md2 and md3 with a volume
// (carrying an SSD cache), a target and the pool's meta store, and an SSD
// cache space on md4. Arrays have real member superblocks, the LVM and
// device-mapper stand-ins log what they remove, the disks carry super
// blocks, and the map is rebuilt by discovery afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_flashcache.h"
#include "fixture_lvm.h"
#include "fixture_raid.h"
#include "fixture_space.h"
#include "fixture_spaceblock.h"
#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_raid.h"
#include "qorv_space.h"
#include "qorv_spaceblock.h"
#include "qorv_vspace.h"
#include "space_arrays.h"

namespace
{

// Pool member block for vg1, with LVM and two physical volumes. It is written to sda, sdb and sdc,
// which hold md2 and md3.
fixture::SpaceBlock PoolBlock()
{
    fixture::SpaceBlock block;
    block.spaceType = SPACE_TYPE_POOL;
    block.hasLvm = 1;
    block.vgPath = "/dev/vg1";
    block.vgUuid = "VgU-1";
    block.pvCount = 2;
    block.desc = "pool one";
    return block;
}

// These UUIDs match the arrays made in SetUp and the map entry of md4.
const char *const kMd2 = "22222222:22222222:22222222:22222222";
const char *const kMd3 = "33333333:33333333:33333333:33333333";
const char *const kMd4 = "44444444:44444444:44444444:44444444";
// The volume's layer line (keyed by its logical volume's UUID) and a line
// of a space that no deletion here touches.
const std::string kVolumeLine =
    "LvU-volume_1=\"SPACE:/dev/vg1/volume_1,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1\"\n";
// The layer line of /dev/sdf. Every test expects it to survive.
const std::string kOtherLine = "/dev/sdf=\"SPACE:/dev/sdf,FCACHE:/dev/mapper/cachedev_5,REFERENCE:/volume5\"\n";

// True when any recorded call of the tool had exactly these arguments.
bool Called(const std::string &tool, const std::vector<std::string> &args)
{
    for (const auto &call : fixture::ToolCalls(tool)) {
        if (call == args) {
            return true;
        }
    }
    return false;
}

// Checks whether the space block area of the disk starts with the super block tag, since rfind at
// position 0 is a prefix test. An erased block gives false.
bool HasBlock(const std::string &disk)
{
    return fixture::ReadSpaceBlockArea(disk, 20).rfind("QUORVANE_SUPER_BLOCK", 0) == 0;
}

// Names of the logical volumes of the group in the current LVM state. The list is empty when the
// group is gone.
std::vector<std::string> LvNames(const std::string &group)
{
    std::vector<std::string> names;
    for (const fixture::LvmVg &vg : fixture::LvmNow().groups) {
        if (vg.name == group) {
            for (const fixture::LvmLv &lv : vg.lvs) {
                names.push_back(lv.name);
            }
        }
    }
    return names;
}

class SpaceDelete : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The caches are reset so that state from an earlier test cannot steer disk and array
        // lookups.
        QORVExternalDiskPortCacheReset();
        QORVRaidMdpMajorCacheReset();
        fixture::Appliance appliance = fixture::StorageAppliance();
        appliance.defaultsInfo["supportraid"] = "yes";
        appliance.defaultsInfo["support_ssd_cache"] = "yes";
        fixture::LayOut(appliance);
        fixture::ProcFile("/proc/devices", fixture::ProcDevicesText(254));
        for (const char *disk : {"sda", "sdb", "sdc", "sdd"}) {
            fixture::AddDisk(fixture::HealthyDisk(disk));
        }
        fixture::MakeDirs("/tmp/space");
        fixture::MakeDirs("/etc/space");
        fixture::MakeDirs("/var/log");
        fixture::AddRaid(InSyncArray(2, 1, {"sda3", "sdb3"}, kMd2));
        fixture::AddRaid(InSyncArray(3, 1, {"sdc3"}, kMd3));
        fixture::AddRaid(InSyncArray(4, 1, {"sdd3"}, kMd4));
        fixture::ProcPartitions({"sda", "sda3", "sdb", "sdb3", "sdc", "sdc3", "sdd", "sdd3"});
        for (const char *disk : {"/dev/sda", "/dev/sdb", "/dev/sdc"}) {
            fixture::WriteSpaceBlock(disk, PoolBlock());
        }
        fixture::SpaceBlock ssd;
        ssd.spaceType = SPACE_TYPE_SSD_CACHE;
        ssd.reference = "LvU-volume_1";
        fixture::WriteSpaceBlock("/dev/sdd", ssd);
        fixture::Lvm lvm;
        fixture::LvmVg vg1{"vg1", "VgU-1", 8ULL << 30, 1ULL << 30, 4ULL << 20, {"/dev/md2", "/dev/md3"}, {}};
        for (const char *name : {"volume_1", "iscsi_0", "qorv_vg_reserved_area"}) {
            fixture::LvmLv lv;
            lv.name = name;
            lv.uuid = std::string("LvU-") + name;
            vg1.lvs.push_back(lv);
        }
        lvm.groups = {vg1};
        fixture::LayOutLvm(lvm);
        fixture::PoolMeta meta;
        // The pool meta store links each logical volume to its reference, and the deletion tests
        // watch the volume_1 key.
        meta.slots = {{"iscsi_0", "iqn.2000-01.com.qorv:box.t0"}, {"volume_1", "office"}};
        fixture::WritePoolMeta("/dev/vg1", meta);
        // The SSD cache space is known from the previous map only.
        fixture::WriteSpaceMap({{"/dev/md4", "@ssd_cache:cache_1", {{"/dev/md4", "raid1", kMd4}}, {}, {}}});
        // Discovery rebuilds the map from the arrays, LVM and blocks, and must report 2 before any
        // test runs.
        ASSERT_EQ(QORVSpaceMapFileDump(), 2);
        fixture::WriteFile(VSPACE_LAYER_FILE, kOtherLine + kVolumeLine);
        fixture::InstallFlashCache();
        fixture::AddCacheDevice({"/dev/mapper/cachedev_0", "/dev/md4", "/dev/vg1/volume_1"});
        fixture::AddCacheDevice({"/dev/mapper/cachedev_5", "/dev/md9", "/dev/sdf"});
        // Setup calls are cleared, so tests see only the calls made by the deletion.
        fixture::ClearFlashCacheCalls();
    }
    void TearDown() override { QORVExternalDiskPortCacheReset(); }

    static std::string Map() { return fixture::ReadFile(SPACE_MAP_FILE); }
};

} // namespace

// A path that names no space returns 0 and touches no tool, cache or map. A null path returns -1
// and logs "Bad parameters".
TEST_F(SpaceDelete, APathOfNoSpaceDeletesNothing)
{
    std::string map = Map();
    EXPECT_EQ(0, QORVSpaceDelete("/dev/md9"));
    EXPECT_EQ(0, QORVSpaceRemove("/dev/vg1/volume_9"));
    EXPECT_TRUE(fixture::ToolCalls("/sbin/lvremove").empty());
    EXPECT_TRUE(fixture::ToolCalls("/sbin/vgremove").empty());
    EXPECT_FALSE(Called("/sbin/mdadm", {"-S", "/dev/md2"}));
    EXPECT_TRUE(fixture::FlashCacheCalls().empty());
    EXPECT_EQ(map, Map());
    EXPECT_EQ(-1, QORVSpaceDelete(nullptr));
    EXPECT_TRUE(fixture::SyslogHas("Bad parameters"));
}

// The volume's cache goes first: the cache device, its configuration entry, the md4 SSD space with
// the sdd block, and the volume's layer line. After that, only volume_1 is removed with lvremove
// -f, and its meta key is dropped. The group, the other logical volumes, the arrays and the blocks
// stay.
TEST_F(SpaceDelete, AVolumeOfAPoolTakesOnlyItsLogicalVolumeAndMetaKey)
{
    ASSERT_NE(std::string::npos, Map().find("/dev/vg1/volume_1"));
    ASSERT_EQ(0, QORVSpaceDelete("/dev/vg1/volume_1"));

    // Its cache first: the cache device, the SSD space under it, its entry.
    std::vector<std::string> calls = fixture::FlashCacheCalls();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "Delete dev=/dev/mapper/cachedev_0 stat=given"));
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "ConfigDelete kind=5 key=/volume1"));
    EXPECT_TRUE(Called("/sbin/mdadm", {"-S", "/dev/md4"})) << "the cache's SSD space goes with it";
    EXPECT_FALSE(HasBlock("/dev/sdd"));
    EXPECT_EQ(kOtherLine, fixture::ReadFile(VSPACE_LAYER_FILE));

    EXPECT_EQ(fixture::ToolCalls("/sbin/lvremove"),
              (std::vector<std::vector<std::string>>{{"-f", "/dev/vg1/volume_1"}}));
    EXPECT_EQ((std::vector<std::string>{"iscsi_0", "qorv_vg_reserved_area"}), LvNames("vg1"));
    EXPECT_TRUE(fixture::ToolCalls("/sbin/vgremove").empty());
    EXPECT_FALSE(Called("/sbin/mdadm", {"-S", "/dev/md2"}));
    EXPECT_TRUE(HasBlock("/dev/sda"));
    auto records = fixture::PoolMetaRecords("/dev/vg1");
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"iscsi_0", "iqn.2000-01.com.qorv:box.t0"}}), records);
    std::string map = Map();
    EXPECT_EQ(std::string::npos, map.find("volume_1")) << map;
    EXPECT_NE(std::string::npos, map.find("/dev/vg1")) << map;
    EXPECT_EQ(std::string::npos, map.find("/dev/md4")) << map;
}

TEST_F(SpaceDelete, APoolTakesTheLayersOfItsVolumesFirstThenGroupArraysAndBlocks)
{
    // A cache that cannot be deleted stops the deletion before the pool.
    fixture::FlashCacheFail("QORVFlashCacheDelete");
    QLIBCErrSetCode(0);
    EXPECT_EQ(-1, QORVSpaceDelete("/dev/vg1"));
    EXPECT_TRUE(fixture::SyslogHas("failed to delete virtual space on /dev/vg1/volume_1."));
    EXPECT_TRUE(fixture::ToolCalls("/sbin/vgremove").empty());
    EXPECT_FALSE(Called("/sbin/mdadm", {"-S", "/dev/md2"}));
    EXPECT_EQ(kOtherLine + kVolumeLine, fixture::ReadFile(VSPACE_LAYER_FILE));

    fixture::InstallFlashCache();
    fixture::AddCacheDevice({"/dev/mapper/cachedev_0", "/dev/md4", "/dev/vg1/volume_1"});
    // Once the cache deletion works, the pool removes the volume layers, the group, all three
    // arrays (md4 goes with the cache) and the blocks on all four disks.
    ASSERT_EQ(0, QORVSpaceDelete("/dev/vg1"));
    EXPECT_EQ(kOtherLine, fixture::ReadFile(VSPACE_LAYER_FILE));
    EXPECT_TRUE(Called("/sbin/vgremove", {"-f", "/dev/vg1"}));
    EXPECT_TRUE(fixture::LvmNow().groups.empty());
    for (const char *md : {"/dev/md2", "/dev/md3", "/dev/md4"}) {
        EXPECT_TRUE(Called("/sbin/mdadm", {"-S", md})) << md;
        EXPECT_EQ(0, QORVRaidIsDetected(md)) << md;
    }
    for (const char *disk : {"/dev/sda", "/dev/sdb", "/dev/sdc", "/dev/sdd"}) {
        EXPECT_FALSE(HasBlock(disk)) << disk;
    }
    std::string map = Map();
    EXPECT_EQ(std::string::npos, map.find("/dev/vg1")) << map;
}

// Deleting the SSD cache space itself runs no cache calls and leaves the layer file unchanged.
// Only md4 and the sdd block go, and the pool is untouched.
TEST_F(SpaceDelete, AnSsdCacheSpaceTouchesNoLayers)
{
    std::string layers = fixture::ReadFile(VSPACE_LAYER_FILE);
    ASSERT_EQ(0, QORVSpaceDelete("/dev/md4"));
    EXPECT_TRUE(fixture::FlashCacheCalls().empty());
    EXPECT_EQ(layers, fixture::ReadFile(VSPACE_LAYER_FILE));
    EXPECT_TRUE(Called("/sbin/mdadm", {"-S", "/dev/md4"}));
    EXPECT_FALSE(HasBlock("/dev/sdd"));
    EXPECT_TRUE(HasBlock("/dev/sda"));
    EXPECT_FALSE(Called("/sbin/mdadm", {"-S", "/dev/md2"}));
    EXPECT_TRUE(fixture::ToolCalls("/sbin/lvremove").empty());
    EXPECT_EQ(std::string::npos, Map().find("/dev/md4"));
}

TEST_F(SpaceDelete, AFailedLvremoveCleansUpByHandButFailsAndKeepsTheKey)
{
    fixture::WriteFile(VSPACE_LAYER_FILE, kOtherLine);
    // Arms an lvremove failure for the next five calls.
    fixture::LvmFault("lvremove", "*", 5);
    std::string map = Map();
    QLIBCErrSetCode(0);
    // After lvremove fails, the node and the mapper entry are removed by hand and the dmsetup
    // remove log is written. The call still returns -1, keeps both meta records and stops before
    // the map is changed.
    EXPECT_EQ(-1, QORVSpaceDelete("/dev/vg1/volume_1"));
    EXPECT_TRUE(fixture::SyslogHas("failed to remove lv 'volume_1' of space: /dev/vg1/volume_1"));
    EXPECT_FALSE(fixture::Exists("/dev/vg1/volume_1")) << "the node is removed";
    EXPECT_TRUE(Called("/sbin/dmsetup", {"remove", "/dev/mapper/vg1-volume_1"}));
    std::vector<std::string> mapper = fixture::MapperEntries();
    EXPECT_EQ(mapper.end(), std::find(mapper.begin(), mapper.end(), "vg1-volume_1"));
    EXPECT_TRUE(fixture::Exists("/var/log/dmsetup_remove_log"));
    auto records = fixture::PoolMetaRecords("/dev/vg1");
    EXPECT_EQ(2u, records.size()) << "the key stays: the volume may still exist";
    EXPECT_EQ(map, Map()) << "a failed deletion stops before the map";

    // Names that would reach beyond the group are refused before anything runs.
    for (const char *szPath : {"/dev/vg1/", "/dev/vg1/.", "/dev/vg1/.."}) {
        SCOPED_TRACE(szPath);
        SPACE_INFO space{};
        snprintf(space.szPath, sizeof(space.szPath), "%s", szPath);
        snprintf(space.szDevice, sizeof(space.szDevice), "/dev/vg1");
        size_t before = fixture::ToolCalls("/sbin/lvremove").size();
        EXPECT_EQ(-1, QORVSpacePoolLvDelete("/dev/vg1", &space));
        EXPECT_EQ(before, fixture::ToolCalls("/sbin/lvremove").size());
    }
    EXPECT_TRUE(fixture::Exists("/dev/vg1"));
}
