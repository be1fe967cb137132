// Discovery on one unit: arrays with real member superblocks (read by
// Debian's mdadm), super blocks on the disks, the vgs stand-in, a pool
// meta store and a previous map. The map it writes is read back by the
// map reader and by xmllint. The logical-volume name functions on their
// own complete it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_lvm.h"
#include "fixture_raid.h"
#include "fixture_space.h"
#include "fixture_spaceblock.h"
#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_raid.h"
#include "qorv_space.h"
#include "qorv_spaceblock.h"
#include "space_arrays.h"

namespace
{

// Builds the fixture super block for one disk. hasLvm is 1 only when a group path is given, and
// reuseSpaceId is derived from desc: "pool one" gives "reuse-pool one". The meta status check at
// the end of the first test expects exactly that value back.
fixture::SpaceBlock Block(uint32_t type, const std::string &reference, const std::string &vgPath,
                          const std::string &vgUuid, const std::string &desc)
{
    fixture::SpaceBlock block;
    block.spaceType = type;
    block.reference = reference;
    block.hasLvm = vgPath.empty() ? 0 : 1;
    block.vgPath = vgPath;
    block.vgUuid = vgUuid;
    block.pvCount = 1;
    block.desc = desc;
    block.reuseSpaceId = "reuse-" + desc;
    return block;
}

// Keeps the array paths in the order discovery linked them, so a comparison checks that order as
// well as which arrays are present.
std::vector<std::string> Arrays(const SPACE_INFO *pSpace)
{
    std::vector<std::string> paths;
    for (const RAID_LIST *r = pSpace->pRaidList; r; r = r->pNext) {
        paths.emplace_back(r->pInfo->szPath);
    }
    return paths;
}

// The three fields of a discovered logical volume that the cases compare. operator== and
// operator<< let gtest compare whole vectors and print them when a check fails.
struct DiscoveredLv {
    std::string name, reference;
    int kind;
    bool operator==(const DiscoveredLv &o) const
    {
        return name == o.name && reference == o.reference && kind == o.kind;
    }
};
std::ostream &operator<<(std::ostream &os, const DiscoveredLv &lv)
{
    return os << lv.name << "|" << lv.reference << "|" << lv.kind;
}
// Walks the logical-volume list of the space's group record. A space without a group record gives
// an empty vector instead of reading through a null pointer.
std::vector<DiscoveredLv> Lvs(const SPACE_INFO *pSpace)
{
    std::vector<DiscoveredLv> lvs;
    for (const LVM_LV_INFO *l = pSpace->pVgInfo ? pSpace->pVgInfo->pLvList : nullptr; l; l = l->pNext) {
        lvs.push_back({l->szName, l->szReference, l->nKind});
    }
    return lvs;
}

class SpaceDiscovery : public ::testing::Test
{
  protected:
    // Both caches are reset before anything is laid out, so a value cached by an earlier test
    // cannot answer in place of this test's appliance, /proc/devices and disks.
    void SetUp() override
    {
        QORVExternalDiskPortCacheReset();
        QORVRaidMdpMajorCacheReset();
        fixture::Appliance appliance = fixture::StorageAppliance();
        appliance.defaultsInfo["supportraid"] = "yes";
        fixture::LayOut(appliance);
        fixture::ProcFile("/proc/devices", fixture::ProcDevicesText(254));
        for (const char *disk : {"sda", "sdb", "sdc", "sdd", "sde"}) {
            fixture::AddDisk(fixture::HealthyDisk(disk));
        }
        fixture::MakeDirs("/tmp/space");
    }
    // Only the disk port cache is reset here; the mdp major cache is reset in the next SetUp.
    void TearDown() override { QORVExternalDiskPortCacheReset(); }

    // The unit every discovery case runs on.
    static void LayOutUnit()
    {
        // md0 and md1 sit on partitions 1 and 2 of sda and sdb. The first test expects neither of
        // them in the written map.
        fixture::AddRaid(InSyncArray(0, 1, {"sda1", "sdb1"}, "a0a0a0a0:a0a0a0a0:a0a0a0a0:a0a0a0a0"));
        fixture::AddRaid(InSyncArray(1, 1, {"sda2", "sdb2"}, "a1a1a1a1:a1a1a1a1:a1a1a1a1:a1a1a1a1"));
        fixture::AddRaid(InSyncArray(2, 1, {"sda3", "sdb3"}, "22222222:22222222:22222222:22222222"));
        fixture::AddRaid(InSyncArray(3, 1, {"sdc3"}, "33333333:33333333:33333333:33333333"));
        fixture::AddRaid(InSyncArray(4, 1, {"sdd3"}, "44444444:44444444:44444444:44444444"));
        fixture::AddRaid(InSyncArray(5, 1, {"sde3"}, "55555555:55555555:55555555:55555555"));
        fixture::AddRaid(InSyncArray(102, 1, {"sdd5"}, "10210210:21021021:02102102:10210210"));
        // md2 and md3 are the pool vg1, md4 the volume of vg2 taking the
        // whole group, md5 the pool vg3 that vgs no longer lists.
        fixture::WriteSpaceBlock("/dev/sdb", Block(SPACE_TYPE_POOL, "", "/dev/vg1", "VgU-1", "pool one"));
        fixture::WriteSpaceBlock("/dev/sdc", Block(SPACE_TYPE_POOL, "", "/dev/vg1", "VgU-1", "pool one"));
        fixture::WriteSpaceBlock("/dev/sdd", Block(SPACE_TYPE_VOLUME, "/volume2", "/dev/vg2", "VgU-2", "whole"));
        fixture::WriteSpaceBlock("/dev/sde", Block(SPACE_TYPE_POOL, "", "/dev/vg3", "VgU-3", "gone pool"));
        fixture::Lvm lvm;
        // The first size, 8 GiB, is what the first test expects back as the pool's total size.
        // qorv_vg_reserved_area is listed by vgs but has no meta slot.
        fixture::LvmVg vg1{"vg1", "VgU-1", 8ULL << 30, 1ULL << 30, 4ULL << 20, {"/dev/md2", "/dev/md3"}, {}};
        for (const char *name : {"volume_1", "iscsi_0", "qorv_vg_reserved_area"}) {
            fixture::LvmLv lv;
            lv.name = name;
            lv.uuid = std::string("LvU-") + name;
            vg1.lvs.push_back(lv);
        }
        // vg2 holds a single volume named lv. The volume block on sdd gives it the reference
        // /volume2, so it should come out as /dev/vg2/lv.
        fixture::LvmVg vg2{"vg2", "VgU-2", 2ULL << 30, 0, 4ULL << 20, {"/dev/md4"}, {}};
        fixture::LvmLv whole;
        whole.name = "lv";
        whole.uuid = "LvU-4";
        vg2.lvs.push_back(whole);
        lvm.groups = {vg1, vg2};
        fixture::LayOutLvm(lvm);
        fixture::PoolMeta meta;
        // Slots are keyed by volume name. The "@deleted" slot sits between the two live ones, and
        // the expected volume order (volume_1, then iscsi_0) follows the order vgs lists them, not
        // the slot order.
        meta.slots = {{"iscsi_0", "iqn.2000-01.com.qorv:box.t0"}, {"@deleted", ""}, {"volume_1", "office"}};
        fixture::WritePoolMeta("/dev/vg1", meta);

        // The previous map is the only place vg3 still appears, with its one volume at /volume7.
        fixture::MapVg vg3;
        vg3.path = "/dev/vg3";
        vg3.uuid = "VgU-3";
        vg3.raids = {fixture::MapRaid("/dev/md5", "raid1", "55555555:55555555:55555555:55555555")};
        fixture::WriteSpaceMap({{"/dev/vg3", "@storage_pool", {}, {vg3}, {{"/volume7", "/dev/vg3/volume_7"}}}});
    }
};

} // namespace

TEST_F(SpaceDiscovery, SpacesFromTheDisksTheGroupsAndThePreviousMap)
{
    // The four spaces are vg3, /dev/vg2/lv, vg1 and md102. Running xmllint without output only
    // checks that the written file parses as XML.
    LayOutUnit();
    ASSERT_EQ(QORVSpaceMapFileDump(), 4);
    fixture::RunResult lint = fixture::Run({"/usr/bin/xmllint", "--noout", "/tmp/space/space_mapping.xml"});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;

    Spaces map;
    // Parsing the written file must give back the same four spaces that the dump reported.
    ASSERT_EQ(QORVSpaceMapFileParse("/tmp/space/space_mapping.xml", &map.p), 4);
    std::vector<const SPACE_INFO *> spaces;
    for (const SPACE_INFO *s = map.p; s; s = s->pNext) {
        spaces.push_back(s);
    }
    // Arrays come as the kernel lists them: md5, md4, md3 (md2 joins it), md102.
    const SPACE_INFO *gone = spaces[0];
    EXPECT_STREQ(gone->szPath, "/dev/vg3") << "kept from the previous map";
    EXPECT_EQ(gone->nType, SPACE_TYPE_POOL);
    // The kept pool's volume comes from the previous map's /volume7 entry, with kind 1.
    EXPECT_EQ(Lvs(gone), (std::vector<DiscoveredLv>{{"volume_7", "/volume7", 1}}));

    const SPACE_INFO *whole = spaces[1];
    EXPECT_STREQ(whole->szPath, "/dev/vg2/lv");
    EXPECT_STREQ(whole->szReference, "/volume2");
    EXPECT_EQ(whole->nType, SPACE_TYPE_VOLUME);
    EXPECT_EQ(Arrays(whole), std::vector<std::string>{"/dev/md4"});

    const SPACE_INFO *pool = spaces[2];
    EXPECT_STREQ(pool->szPath, "/dev/vg1");
    EXPECT_EQ(pool->nType, SPACE_TYPE_POOL);
    EXPECT_EQ(Arrays(pool), (std::vector<std::string>{"/dev/md3", "/dev/md2"})) << "one space for both arrays";
    ASSERT_NE(pool->pVgInfo, nullptr);
    EXPECT_EQ(pool->pVgInfo->nStatus, LVM_VG_STATUS_NORMAL);
    EXPECT_EQ(pool->pVgInfo->ullTotalSize, 8ULL << 30);
    EXPECT_EQ(Lvs(pool),
              (std::vector<DiscoveredLv>{{"volume_1", "/volume1", 1}, {"iscsi_0", "iqn.2000-01.com.qorv:box.t0", 2}}))
        << "the reserved volume has no reference and stays out of the map";

    // md102 is on sdd like md4, but sdd's block names /volume2 for md4. md102 comes out as a
    // volume of its own with the reference shown here.
    const SPACE_INFO *high = spaces[3];
    EXPECT_STREQ(high->szPath, "/dev/md102");
    EXPECT_STREQ(high->szReference, "/volumeX2");
    EXPECT_EQ(high->nType, SPACE_TYPE_VOLUME);

    std::string map0 = fixture::ReadFile("/tmp/space/space_mapping.xml");
    // The closing quote in the search string stops "/dev/md1" from also matching "/dev/md102",
    // which is in the map.
    EXPECT_EQ(map0.find("/dev/md0\""), std::string::npos);
    EXPECT_EQ(map0.find("/dev/md1\""), std::string::npos);
    EXPECT_NE(map0.find("<volume path=\"/volume2\" dev_path=\"/dev/vg2/lv\">"), std::string::npos) << map0;

    // A pool's volume entries come before the pool's own entry. volume_1 takes its desc from the
    // pool meta and gets an empty reuse id. iscsi_0 has no entry. md102, which has no block of its
    // own, gets empty fields.
    EXPECT_EQ(fixture::ReadFile("/tmp/space/space_meta.status"), "[/dev/vg3]\n"
                                                                 "\t desc=\"gone pool\"\n"
                                                                 "\t reuse_space_id=\"reuse-gone pool\"\n"
                                                                 "[/dev/vg2/lv]\n"
                                                                 "\t desc=\"whole\"\n"
                                                                 "\t reuse_space_id=\"reuse-whole\"\n"
                                                                 "[/dev/vg1/volume_1]\n"
                                                                 "\t desc=\"office\"\n"
                                                                 "\t reuse_space_id=\"\"\n"
                                                                 "[/dev/vg1]\n"
                                                                 "\t desc=\"pool one\"\n"
                                                                 "\t reuse_space_id=\"reuse-pool one\"\n"
                                                                 "[/dev/md102]\n"
                                                                 "\t desc=\"\"\n"
                                                                 "\t reuse_space_id=\"\"\n");
}

TEST_F(SpaceDiscovery, ATargetWithoutStoredNameGetsNoReference)
{
    LayOutUnit();
    // Rewriting the meta with only volume_1 leaves iscsi_0 without a stored target name.
    fixture::PoolMeta meta;
    meta.slots = {{"volume_1", "office"}};
    fixture::WritePoolMeta("/dev/vg1", meta);
    ASSERT_EQ(QORVSpaceMapFileDump(), 4);
    Spaces map;
    ASSERT_EQ(QORVSpaceMapFileParse("/tmp/space/space_mapping.xml", &map.p), 4);
    // The pool is the third space in the list. Only volume_1 keeps a reference.
    EXPECT_EQ(Lvs(map.p->pNext->pNext), (std::vector<DiscoveredLv>{{"volume_1", "/volume1", 1}}));
}

TEST_F(SpaceDiscovery, AVolumeMetaTooLongForItsRecordIsLeftOut)
{
    LayOutUnit();
    // Cut to the record, the path of this volume's meta would be another's.
    const std::string longKey = "volume_1" + std::string(SPACE_PATH_SIZE, '0');
    fixture::PoolMeta meta;
    meta.slots = {{"iscsi_0", "iqn.2000-01.com.qorv:box.t0"},
                  {"volume_1", "office"},
                  {longKey, "long"},
                  {"volume_2", std::string(SPACE_META_DESC_SIZE, 'd')}};
    fixture::WritePoolMeta("/dev/vg1", meta);
    ASSERT_EQ(QORVSpaceMapFileDump(), 4);
    std::string metaFile = fixture::ReadFile("/tmp/space/space_meta.status");
    EXPECT_NE(metaFile.find("[/dev/vg1/volume_1]\n\t desc=\"office\"\n"), std::string::npos) << metaFile;
    EXPECT_EQ(metaFile.find("[/dev/vg1/volume_10"), std::string::npos) << metaFile;
    EXPECT_EQ(metaFile.find("[/dev/vg1/volume_2]"), std::string::npos) << "a description is not stored cut";
    // The syslog line names the whole uncut path.
    EXPECT_TRUE(fixture::SyslogHas("meta of '/dev/vg1/" + longKey + "' does not fit"));
}

TEST_F(SpaceDiscovery, LvNameParseByName)
{
    // Only iscsi_0 has a stored target name in this meta.
    fixture::PoolMeta meta;
    meta.slots = {{"iscsi_0", "iqn.t0"}};
    fixture::WritePoolMeta("/dev/vg1", meta);
    QORV_BLOCK *pBlock = QORVSpaceBlockAlloc();
    pBlock->nSpaceType = SPACE_TYPE_ISCSI;
    // The block is an iSCSI space, so a logical volume parsed against it takes the block's
    // reference with kind 2.
    snprintf(pBlock->szReference, sizeof(pBlock->szReference), "iqn.whole");
    struct Case {
        const char *name;
        bool block;
        int ret;
        const char *reference;
        int kind;
    };
    // Where the call fails or skips a name, szRef keeps "before" and kind keeps -7, which shows
    // the outputs are left unwritten. The reserved area returns 0 and still writes nothing.
    // iscsi_5 (no stored name), lv without a block, snap_1, and "volume_" with no number all
    // return -1.
    for (const Case &c : {Case{"volume_12", false, 0, "/volume12", 1}, Case{"iscsi_0", false, 0, "iqn.t0", 2},
                          Case{"iscsi_5", false, -1, "before", -7}, Case{"lv", true, 0, "iqn.whole", 2},
                          Case{"lv", false, -1, "before", -7}, Case{"qorv_vg_reserved_area", false, 0, "before", -7},
                          Case{"snap_1", false, -1, "before", -7}, Case{"volume_", false, -1, "before", -7}}) {
        SCOPED_TRACE(c.name);
        // The fields are, in order, the space block (or none), the logical-volume name and the
        // pool path.
        SPACE_POOL_LV_CONTEXT context = {c.block ? pBlock : nullptr, c.name, "/dev/vg1"};
        char szRef[64] = "before";
        int kind = -7;
        EXPECT_EQ(QORVSpacePoolLvNameParse(&context, szRef, sizeof(szRef), &kind), c.ret);
        EXPECT_STREQ(szRef, c.reference);
        EXPECT_EQ(kind, c.kind);
    }
    QORVSpaceBlockFree(pBlock);
}

TEST_F(SpaceDiscovery, LvNameGetKeepsAStoredTargetAndFindsAFreeName)
{
    fixture::PoolMeta meta;
    meta.slots = {{"iscsi_3", "iqn.three"}};
    fixture::WritePoolMeta("/dev/vg1", meta);
    fixture::MapVg vg1;
    vg1.raids = {fixture::MapRaid("/dev/md2")};
    // The previous map already gives iscsi_0 and iscsi_1 to other targets, and the pool meta
    // stores iqn.three under iscsi_3.
    fixture::WriteSpaceMap({{"/dev/vg1",
                             "@storage_pool",
                             {},
                             {vg1},
                             {{"iqn.a", "/dev/vg1/iscsi_0", true}, {"iqn.b", "/dev/vg1/iscsi_1", true}}}});
    struct Case {
        const char *reference;
        int ret;
        const char *name;
    };
    // /volume4 maps to volume_4 and "lv" stays as it is. A stored target name gets back its stored
    // slot. A new target gets iscsi_2, the lowest iSCSI index that neither the map nor the meta
    // already uses.
    for (const Case &c : {Case{"/volume4", 0, "volume_4"}, Case{"lv", 0, "lv"}, Case{"iqn.three", 0, "iscsi_3"},
                          Case{"iqn.new", 0, "iscsi_2"}}) {
        SCOPED_TRACE(c.reference);
        SPACE_POOL_LV_REFERENCE reference = {c.reference, "/dev/vg1"};
        char szName[32] = "";
        EXPECT_EQ(QORVSpacePoolLvNameGet(&reference, szName, sizeof(szName)), c.ret);
        EXPECT_STREQ(szName, c.name);
    }
    // Without a pool path no name can be chosen, so the call returns -1.
    SPACE_POOL_LV_REFERENCE noPool = {"iqn.new", nullptr};
    char szName[32] = "";
    EXPECT_EQ(QORVSpacePoolLvNameGet(&noPool, szName, sizeof(szName)), -1);
}
