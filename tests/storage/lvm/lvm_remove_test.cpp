// LVM removal against the stand-ins of the LVM tools, which change the
// unit's LVM as the real tools would: single volumes, groups and physical
// volumes, device-mapper entries, everything on one physical volume (with
// its mounted snapshots, on real mounts) and every group of the disks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../../../lib/storage/lvm/qorv_lvm_int.h"
#include "fixture.h"
#include "fixture_lvm.h"
#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_lvm.h"

namespace
{

using Calls = std::vector<std::vector<std::string>>;

// Names of the groups in the current LVM state, in the order the fixture reports them, which the
// tests compare exactly.
std::vector<std::string> GroupNames()
{
    std::vector<std::string> names;
    for (const fixture::LvmVg &vg : fixture::LvmNow().groups) {
        names.push_back(vg.name);
    }
    return names;
}

// Every physical volume, members of each group first in group order and then those in no group;
// the expected lists rely on this order.
std::vector<std::string> AllPvs()
{
    std::vector<std::string> pvs;
    fixture::Lvm lvm = fixture::LvmNow();
    for (const fixture::LvmVg &vg : lvm.groups) {
        pvs.insert(pvs.end(), vg.pvs.begin(), vg.pvs.end());
    }
    pvs.insert(pvs.end(), lvm.orphanPvs.begin(), lvm.orphanPvs.end());
    return pvs;
}

// The spaces on both sides match only a whole mount-point field, so "/tmp/snap/volume_1" does not
// also match "/tmp/snap/volume_10".
bool Mounted(const std::string &mountPoint)
{
    return fixture::ReadFile("/proc/mounts").find(" " + mountPoint + " ") != std::string::npos;
}

class LvmRemove : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The port cache is reset before the layout and again at teardown, so every test starts
        // and ends with it empty.
        QORVExternalDiskPortCacheReset();
        fixture::LayOut(fixture::StorageAppliance());
    }
    void TearDown() override { QORVExternalDiskPortCacheReset(); }
};

} // namespace

TEST_F(LvmRemove, VolumeGroupAndPhysicalVolume)
{
    fixture::LvmVg vg1 = fixture::AppVg(1, "/dev/md2");
    // A second volume in vg1, so removing volume_2 leaves volume_1 in the group for the later
    // vgremove.
    vg1.lvs.push_back({"volume_2", "LvUuid-2", 1 << 30, "", ""});
    // The first list holds the groups and the second the physical volumes in no group, here
    // /dev/md4.
    fixture::LayOutLvm({{vg1, fixture::AppVg(2, "/dev/md3")}, {"/dev/md4"}});

    EXPECT_EQ(QORVLvmLvRemove("/dev/vg1", "volume_2"), 0);
    // The group path and the volume name reach lvremove joined into one path, with -f.
    EXPECT_EQ(fixture::ToolCalls("/sbin/lvremove"), (Calls{{"-f", "/dev/vg1/volume_2"}}));
    EXPECT_FALSE(fixture::Exists("/dev/mapper/vg1-volume_2"));

    EXPECT_EQ(QORVLvmVgRemove("/dev/vg1"), 0);
    EXPECT_EQ(fixture::ToolCalls("/sbin/vgremove"), (Calls{{"-f", "/dev/vg1"}}));
    EXPECT_FALSE(fixture::Exists("/dev/vg1"));
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"vg2"}));

    EXPECT_EQ(QORVLvmPvRemove("/dev/md2"), 0);
    EXPECT_EQ(QORVLvmPvRemove("/dev/md3"), 0); // forced: its group still names it
    // Both removals use -ff -y, which is how /dev/md3 goes even though vg2 still lists it; only
    // the orphan /dev/md4 is left afterwards.
    EXPECT_EQ(fixture::ToolCalls("/sbin/pvremove"), (Calls{{"-ff", "-y", "/dev/md2"}, {"-ff", "-y", "/dev/md3"}}));
    EXPECT_EQ(AllPvs(), (std::vector<std::string>{"/dev/md4"}));
}

TEST_F(LvmRemove, PathsThatAreNotTheAppliancesOwnReachNoTool)
{
    // Every case must fail with ERR_BAD_PARAMETER before any tool runs: an empty name, names that
    // climb out of the group or hold a slash, paths that are not a group, a path with "..", and
    // group names that are not "vg" plus a number without a leading zero.
    fixture::LayOutLvm({{fixture::AppVg(1, "/dev/md2"), fixture::AppVg(2, "/dev/md3")}, {}});
    fixture::MakeDirs("/etc/keep");
    struct Case {
        const char *szVgPath;
        const char *szLvName; // null: a group removal
    } cases[] = {
        {"/dev/vg1", ""}, // lvremove of the group would take every volume
        {"/dev/vg1", "../vg2/volume_2"},
        {"/dev/vg1", "volume_1/x"},
        {"/dev/md2", "volume_1"},
        {"/dev/vg1/volume_1", nullptr},
        {"/dev/md2", nullptr},
        {"/dev/vg1/../../etc/keep", nullptr},
        {"/dev/vgdata", nullptr},
        {"/dev/vg01", nullptr},
    };
    for (const Case &c : cases) {
        int ret = c.szLvName ? QORVLvmLvRemove(c.szVgPath, c.szLvName) : QORVLvmVgRemove(c.szVgPath);
        EXPECT_EQ(ret, -1) << c.szVgPath << " " << (c.szLvName ? c.szLvName : "");
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
        if (!c.szLvName) {
            // For the group cases, device-mapper removal gets the refused path too; no dmsetup
            // call and /etc/keep and /dev/vg1/volume_1 still existing show it refuses them as
            // well.
            QORVLvmRemoveDev(c.szVgPath);
        }
    }
    EXPECT_TRUE(fixture::ToolCalls("/sbin/lvremove").empty());
    EXPECT_TRUE(fixture::ToolCalls("/sbin/vgremove").empty());
    EXPECT_TRUE(fixture::ToolCalls("/sbin/dmsetup").empty());
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"vg1", "vg2"}));
    EXPECT_TRUE(fixture::Exists("/etc/keep"));
    EXPECT_TRUE(fixture::Exists("/dev/vg1/volume_1"));
    EXPECT_EQ(QORVLvmLvRemove(nullptr, "volume_1"), -1);
    EXPECT_EQ(QORVLvmPvRemove(nullptr), -1);
    EXPECT_EQ(QORVLvmRemove(nullptr, nullptr), -1);
}

TEST_F(LvmRemove, FailuresAreReported)
{
    fixture::LayOutLvm({{fixture::AppVg(1, "/dev/md2")}, {}});
    // Status 5 for every argument ("*") of all three tools, so each removal step below fails.
    fixture::LvmFault("lvremove", "*", 5);
    fixture::LvmFault("vgremove", "*", 5);
    fixture::LvmFault("pvremove", "*", 5);
    EXPECT_EQ(QORVLvmLvRemove("/dev/vg1", "volume_1"), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to lvremove /dev/vg1/volume_1"));
    EXPECT_EQ(QORVLvmPvRemove("/dev/md2"), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to pvremove '/dev/md2'"));
    // The group's folder stays while the group does.
    EXPECT_EQ(QORVLvmVgRemove("/dev/vg1"), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to vgremove '/dev/vg1'"));
    EXPECT_TRUE(fixture::Exists("/dev/vg1/volume_1"));
}

TEST_F(LvmRemove, ARemovalTheToolCannotSaveIsAFailure)
{
    fixture::LayOutLvm({{fixture::AppVg(1, "/dev/md2")}, {"/dev/md4"}});
    // A folder where the tools write their new state: no change can be kept.
    fixture::MakeDirs("/run/qorvemu/lvm/state.tmp");
    // The orphan /dev/md4 must be reported as failed and still be listed, since the new state
    // could not be saved.
    EXPECT_EQ(QORVLvmPvRemove("/dev/md4"), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to pvremove '/dev/md4'"));
    EXPECT_EQ(AllPvs(), (std::vector<std::string>{"/dev/md2", "/dev/md4"}));
}

TEST_F(LvmRemove, DeviceMapperEntriesOfOneGroupOnly)
{
    fixture::LvmVg vg1 = fixture::AppVg(1, "/dev/md2");
    // The hyphen in "iscsi-2" doubles in the mapper entry name, "vg1-iscsi--2", and that escaped
    // name is what dmsetup must get.
    vg1.lvs.push_back({"iscsi-2", "LvUuid-iscsi", 1 << 30, "", ""});
    fixture::LvmVg vg10 = fixture::AppVg(10, "/dev/md3");
    vg10.lvs[0].name = "volume_1";
    // vg10 begins with "vg1", so removing vg1's entries must match the group name whole and leave
    // "vg10-volume_1".
    fixture::LayOutLvm({{vg1, vg10}, {}});
    ASSERT_EQ(fixture::MapperEntries(), (std::vector<std::string>{"vg1-iscsi--2", "vg1-volume_1", "vg10-volume_1"}));

    QORVLvmRemoveDev("/dev/vg1");
    EXPECT_EQ(fixture::MapperEntries(), (std::vector<std::string>{"vg10-volume_1"}));
    Calls calls = fixture::ToolCalls("/sbin/dmsetup");
    // Sorted so the check does not depend on the order the entries were removed in.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (Calls{{"remove", "vg1-iscsi--2"}, {"remove", "vg1-volume_1"}}));
    EXPECT_FALSE(fixture::Exists("/dev/vg1"));
    EXPECT_TRUE(fixture::Exists("/dev/vg10/volume_1"));
}

TEST_F(LvmRemove, GroupWithItsPhysicalVolumesGoesOnPastAFailure)
{
    fixture::LvmVg vg1 = fixture::AppVg(1, "/dev/md2");
    vg1.pvs.push_back("/dev/md3");
    fixture::LayOutLvm({{vg1}, {}});
    // Only vgremove of vg1 fails; QORVLvmRemove still returns 0, logs it, removes the group's
    // mapper entry and removes each listed physical volume in list order.
    fixture::LvmFault("vgremove", "/dev/vg1", 5);
    PQLIBSZLIST pslPvs = QLIBCSzListAlloc(512);
    QLIBCSzListPush(&pslPvs, "/dev/md3");
    QLIBCSzListPush(&pslPvs, "/dev/md2");

    EXPECT_EQ(QORVLvmRemove("/dev/vg1", pslPvs), 0);
    QLIBCSzListFree(pslPvs);
    EXPECT_TRUE(fixture::SyslogHas("failed to remove VG /dev/vg1"));
    EXPECT_EQ(fixture::ToolCalls("/sbin/pvremove"), (Calls{{"-ff", "-y", "/dev/md3"}, {"-ff", "-y", "/dev/md2"}}));
    EXPECT_EQ(fixture::ToolCalls("/sbin/dmsetup"), (Calls{{"remove", "vg1-volume_1"}}));
    EXPECT_TRUE(AllPvs().empty());
}

TEST_F(LvmRemove, WhatLiesOnMd10LeavesMd101Alone)
{
    // /dev/md10 is a prefix of /dev/md101, so everything on md10 must go while vg2 on md101 keeps
    // its volume and physical volume.
    fixture::LayOutLvm({{fixture::AppVg(2, "/dev/md101"), fixture::AppVg(1, "/dev/md10")}, {}});

    EXPECT_EQ(QORVLvmRmLvpath("/dev/md10"), 0);
    EXPECT_EQ(fixture::ToolCalls("/sbin/lvremove"), (Calls{{"-f", "/dev/vg1/volume_1"}}));
    EXPECT_EQ(fixture::ToolCalls("/sbin/vgremove"), (Calls{{"-f", "/dev/vg1"}}));
    // This path runs pvremove with a single -f, not the -ff -y of QORVLvmPvRemove.
    EXPECT_EQ(fixture::ToolCalls("/sbin/pvremove"), (Calls{{"-f", "/dev/md10"}}));
    fixture::Lvm now = fixture::LvmNow();
    ASSERT_EQ(now.groups.size(), 1u);
    EXPECT_EQ(now.groups[0].name, "vg2");
    EXPECT_EQ(now.groups[0].pvs, (std::vector<std::string>{"/dev/md101"}));
    ASSERT_EQ(now.groups[0].lvs.size(), 1u);
    EXPECT_EQ(now.groups[0].lvs[0].name, "volume_2");
    EXPECT_TRUE(now.orphanPvs.empty());

    // A device that carries no logical volume: nothing done, no failure.
    EXPECT_EQ(QORVLvmRmLvpath("/dev/md5"), 0);
    EXPECT_EQ(fixture::ToolCalls("/sbin/lvremove").size(), 1u);
}

TEST_F(LvmRemove, MountedSnapshotsOfTheVolumeOnlyAreUnmountedAndRemoved)
{
    fixture::LvmVg vg1 = fixture::AppVg(1, "/dev/md2");
    // volume_1s1 is a snapshot of volume_1 and volume_10s1 one of volume_10, whose name begins
    // with "volume_1".
    vg1.lvs.push_back({"volume_1s1", "LvUuid-s1", 1 << 20, "", "volume_1"});
    vg1.lvs.push_back({"volume_10", "LvUuid-10", 1 << 30, "", ""});
    vg1.lvs.push_back({"volume_10s1", "LvUuid-10s1", 1 << 20, "", "volume_10"});
    fixture::LayOutLvm({{vg1, fixture::AppVg(2, "/dev/md3")}, {}});
    // Umount calls are recorded from here, so only the calls made by the removal are compared.
    fixture::RecordingUmount();
    fixture::Mount("tmpfs", "/volume1", "", "/dev/vg1/volume_1");
    fixture::Mount("tmpfs", "/tmp/snap/volume_1", "", "/dev/vg1/volume_1s1");
    fixture::Mount("tmpfs", "/tmp/snap/volume_10", "", "/dev/vg1/volume_10s1");
    fixture::Mount("tmpfs", "/tmp/snap/volume_2", "", "/dev/vg2/volume_2s1");

    EXPECT_EQ(QORVLvmRmLvpath("/dev/md2"), 0);
    // Only the snapshot mount of volume_1 is unmounted, with -f -k, and its folder removed; the
    // snapshots of volume_10 and vg2 and the /volume1 mount stay.
    EXPECT_EQ(fixture::ToolCalls("/bin/umount"), (Calls{{"-f", "-k", "/tmp/snap/volume_1"}}));
    EXPECT_FALSE(Mounted("/tmp/snap/volume_1"));
    EXPECT_FALSE(fixture::Exists("/tmp/snap/volume_1"));
    EXPECT_TRUE(Mounted("/tmp/snap/volume_10"));
    EXPECT_TRUE(Mounted("/tmp/snap/volume_2"));
    EXPECT_TRUE(Mounted("/volume1"));
    // The snapshot is removed before the volume it was taken of.
    EXPECT_EQ(fixture::ToolCalls("/sbin/lvremove"),
              (Calls{{"-f", "/dev/vg1/volume_1s1"}, {"-f", "/dev/vg1/volume_1"}}));
    EXPECT_EQ(fixture::ToolCalls("/sbin/vgremove"), (Calls{{"-f", "/dev/vg1"}}));
    EXPECT_EQ(fixture::ToolCalls("/sbin/pvremove"), (Calls{{"-f", "/dev/md2"}}));
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"vg2"}));
}

TEST(LvmSnapshotMounts, LineFilter)
{
    struct Case {
        const char *szType;
        const char *szSource;
        bool blSnapshot;
    } cases[] = {
        {"ext4", "/dev/vg1/volume_1s1", true},
        {"ext4", "/dev/vg1/volume_1snap", true},
        {"aufs", "/dev/vg1/volume_1s1", false},
        {"ext4", "/dev/vg1/volume_1", false},
        {"ext4", "/dev/vg1/volume_10s1", false},
        {"ext4", "/dev/vg2/volume_1s1", false},
        {"ext4", "/dev/vg1/volume_1s1/../../vg2/volume_2", false},
    };
    for (const Case &c : cases) {
        // The cases show a match needs type ext4 and a source that is the origin path followed by
        // "s" and more, with no ".." climbing elsewhere; "aufs", the origin itself, volume_10's
        // snapshot and vg2's are refused.
        EXPECT_EQ(lvm::IsSnapshotMount(c.szType, c.szSource, "/dev/vg1/volume_1"), c.blSnapshot)
            << c.szType << " " << c.szSource;
    }
}

TEST_F(LvmRemove, AllGroupsOfTheDisksButNeverSomeoneElsesAndAFailingRemovalEnds)
{
    // The appliance's group spans /dev/sda3 and /dev/sdb3; "backup" and "vgdata" must keep their
    // groups and physical volumes, and the orphans are /dev/sdf1 and /dev/sdc1.
    fixture::LvmVg own = fixture::AppVg(1, "/dev/sda3");
    own.pvs.push_back("/dev/sdb3");
    fixture::LvmVg foreign; // someone's own LVM on a USB disk
    foreign.name = "backup";
    foreign.uuid = "Foreign-Uuid";
    foreign.pvs = {"/dev/sde1"};
    foreign.lvs = {{"data", "Foreign-Lv", 1 << 30, "", ""}};
    fixture::LvmVg named; // begins with "vg" but is no group of the appliance
    named.name = "vgdata";
    named.uuid = "Named-Uuid";
    named.pvs = {"/dev/sdf2"};
    fixture::LayOutLvm({{own, foreign, named, fixture::AppVg(2, "/dev/md2")}, {"/dev/sdf1", "/dev/sdc1"}});
    // pvremove of /dev/sdc1 fails, which must make the whole run return -1.
    fixture::LvmFault("pvremove", "/dev/sdc1", 5);

    EXPECT_EQ(QORVLvmRemoveAll(), -1);
    fixture::Lvm now = fixture::LvmNow();
    // vg1 and its physical volumes and /dev/sdf1 are gone; /dev/sdc1 stays after its failure and
    // vg2 on /dev/md2 is left as well.
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"backup", "vgdata", "vg2"}));
    EXPECT_EQ(AllPvs(), (std::vector<std::string>{"/dev/sde1", "/dev/sdf2", "/dev/md2", "/dev/sdc1"}));
    for (const std::vector<std::string> &call : fixture::ToolCalls("/sbin/pvremove")) {
        EXPECT_NE(call.back(), "/dev/sde1");
        EXPECT_NE(call.back(), "/dev/sdf2");
    }
    EXPECT_EQ(fixture::ToolCalls("/sbin/vgremove"), (Calls{{"-f", "/dev/vg1"}}));
    // At most three runs of the lvm tool, a bound on the rescans.
    EXPECT_LE(fixture::ToolCalls("/sbin/lvm").size(), 3u);
}

TEST_F(LvmRemove, AllEndsAtOnceWhenNothingIsLeft)
{
    fixture::LayOutLvm({{fixture::AppVg(2, "/dev/md2")}, {}});
    EXPECT_EQ(QORVLvmRemoveAll(), 0);
    // Only vg2 on /dev/md2 exists, and the run leaves it: a single pvscan and no pvremove.
    EXPECT_EQ(fixture::ToolCalls("/sbin/lvm"), (Calls{{"pvscan"}}));
    EXPECT_TRUE(fixture::ToolCalls("/sbin/pvremove").empty());

    fixture::LvmFault("pvs", "*", 0); // pvs still runs; pvscan fails next
    fixture::LvmFault("lvm", "pvscan", 5);
    // A failing pvscan makes the run return -1.
    EXPECT_EQ(QORVLvmRemoveAll(), -1);
}
