// The space enumeration over a space map, array stand-ins, LVM stand-ins,
// task files and the layer file: pools cut into their volumes, spaces
// being built merged in, kinds, health and progress, filters and layers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_lvm.h"
#include "fixture_raid.h"
#include "fixture_service.h"
#include "fixture_space.h"
#include "qlib_err.h"
#include "qorv_space.h"
#include "qorv_vspace.h"
#include "space_arrays.h"

namespace
{

// One GiB, used for the logical-volume and pool sizes that the tests compare.
constexpr unsigned long long kGiB = 1ULL << 30;

// Collects references in list order, so order checks also cover the order in which enumeration
// linked the spaces.
std::vector<std::string> References(const Spaces &spaces)
{
    std::vector<std::string> refs;
    for (const SPACE_INFO *s : spaces.All()) {
        refs.emplace_back(s->szReference);
    }
    return refs;
}

// Collects array paths in list order, so order checks also cover the order in which the arrays
// were linked.
std::vector<std::string> ArrayPaths(const SPACE_INFO *pSpace)
{
    std::vector<std::string> paths;
    for (const RAID_LIST *r = pSpace->pRaidList; r; r = r->pNext) {
        paths.emplace_back(r->pInfo->szPath);
    }
    return paths;
}

// Mirrors SPACE_BUILD_STATUS field by field, so a whole build state can be compared in one check
// and printed when it fails.
struct Build {
    int state, statusKind, buildTask, step;
    unsigned long long done, total;
    int pid;
    bool operator==(const Build &o) const
    {
        return state == o.state && statusKind == o.statusKind && buildTask == o.buildTask && step == o.step &&
               done == o.done && total == o.total && pid == o.pid;
    }
};
std::ostream &operator<<(std::ostream &os, const Build &b)
{
    return os << "{state " << b.state << " kind " << b.statusKind << " task " << b.buildTask << " step " << b.step
              << " done " << b.done << "/" << b.total << " pid " << b.pid << "}";
}
Build BuildOf(const SPACE_INFO *pSpace)
{
    const SPACE_BUILD_STATUS &st = pSpace->stBuild;
    return {st.nState, st.nStatusKind, st.nBuildTask, st.nStep, st.ullDone, st.ullTotal, st.nPid};
}
// The build state of a space with no task and no resync: status IDLE, build task -1 and every
// other field 0.
const Build kIdle = {0, SPACE_STATUS_IDLE, -1, 0, 0, 0, 0};

fixture::RaidArray KernelOnlyArray(fixture::RaidArray array)
{
    array.uuid.clear(); // no superblocks needed: the kernel's view is enough
    return array;
}

// Builds a map space whose path is the md device and whose array list holds that same device.
// MdVolume(3, "/volume2") gives /dev/md3 with the array /dev/md3.
fixture::MapSpace MdVolume(int md, const std::string &reference)
{
    std::string path = "/dev/md" + std::to_string(md);
    return {path, reference, {{path}}, {}, {}};
}

class SpaceEnum : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Stops the test unless it runs in the sandbox, before any file is laid out.
        ASSERT_TRUE(fixture::InSandbox());
        fixture::LayOut(fixture::StorageAppliance());
        fixture::MakeDirs("/tmp/space");
    }
    // Enumerates into the caller's Spaces holder, so the list belongs to that holder.
    static int Enum(const SPACE_FILTER *pFilter, Spaces &spaces) { return QORVSpaceInfoEnum(pFilter, &spaces.p); }
};

} // namespace

TEST_F(SpaceEnum, NoMapAndNoTasksIsAnEmptyList)
{
    Spaces spaces;
    // Neither a null filter nor an all-empty filter finds anything without a map or task files.
    EXPECT_EQ(0, Enum(nullptr, spaces));
    EXPECT_EQ(nullptr, spaces.p);
    SPACE_FILTER all{};
    EXPECT_EQ(0, Enum(&all, spaces));
    EXPECT_EQ(nullptr, spaces.p);
    // A missing /tmp/space folder still counts as empty. The last test shows that /tmp/space being
    // a file makes the call fail instead.
    fixture::RemoveTree("/tmp/space");
    EXPECT_EQ(0, QORVSpaceInfoEnumByType(SPACE_TYPE_MASK_NOT_POOL, &spaces.p));
    EXPECT_EQ(nullptr, spaces.p);
}

TEST_F(SpaceEnum, PoolGivesItsVolumesThenItselfSharingOneGroupRecord)
{
    fixture::AddRaid(KernelOnlyArray(fixture::HealthyRaid5(2, 3)));
    fixture::LvmVg vg = fixture::AppVg(1, "/dev/md2");
    vg.lvs = {{"volume_1", "LvUuid-1", 2 * kGiB, "", ""}, {"volume_2", "LvUuid-2", 3 * kGiB, "", ""}};
    fixture::LayOutLvm({{vg}, {}});
    fixture::MapVg mapVg;
    mapVg.raids = {{"/dev/md2"}};
    fixture::WriteSpaceMap({{"/dev/vg1",
                             "@storage_pool",
                             {},
                             {mapVg},
                             {{"/volume1", "/dev/vg1/volume_1"}, {"/volume2", "/dev/vg1/volume_2"}}}});

    Spaces spaces;
    // The pool yields two volumes and then itself, three spaces in all.
    ASSERT_EQ(3, Enum(nullptr, spaces));
    std::vector<const SPACE_INFO *> all = spaces.All();
    EXPECT_EQ((std::vector<std::string>{"/volume1", "/volume2", "/dev/vg1"}), References(spaces));
    const SPACE_INFO *v1 = all[0];
    const SPACE_INFO *v2 = all[1];
    const SPACE_INFO *pool = all[2];

    EXPECT_EQ(SPACE_TYPE_VOLUME, v1->nType);
    EXPECT_STREQ("/dev/vg1/volume_1", v1->szPath);
    EXPECT_STREQ("/dev/vg1", v1->szDevice);
    EXPECT_EQ(2 * kGiB, v1->ullSize) << "a volume's size is its logical volume's";
    EXPECT_EQ(3 * kGiB, v2->ullSize);
    ASSERT_NE(nullptr, v1->pVgInfo);
    EXPECT_EQ(v1->pVgInfo, v2->pVgInfo) << "the volumes of one pool share one group record";
    EXPECT_EQ(2, v1->pVgInfo->nRefCount);
    EXPECT_NE(pool->pVgInfo, v1->pVgInfo) << "the pool keeps a record of its own";
    // Only the pool holds its own record, so its count stays at 1 or below, while the two volumes
    // count 2 on theirs.
    EXPECT_LE(pool->pVgInfo->nRefCount, 1);
    ASSERT_NE(nullptr, v1->pVgInfo->pLvList);
    EXPECT_EQ(2 * kGiB, v1->pVgInfo->pLvList->ullSize) << "logical-volume sizes come from their mapper devices";

    EXPECT_EQ(SPACE_TYPE_POOL, pool->nType);
    EXPECT_STREQ("/dev/vg1", pool->szPath);
    // The pool's size is expected to be 8 GiB, which differs from the sizes of its logical
    // volumes.
    EXPECT_EQ(8 * kGiB, pool->ullSize);
    for (const SPACE_INFO *s : all) {
        SCOPED_TRACE(s->szReference);
        EXPECT_EQ(SPACE_KIND_SIMPLE, s->nKind);
        EXPECT_EQ(0, s->nRedundancy);
        EXPECT_EQ(SPACE_CONTAINER_INTERNAL, s->nContainerType);
        EXPECT_EQ(kIdle, BuildOf(s));
        EXPECT_EQ(std::vector<std::string>{"/dev/md2"}, ArrayPaths(s));
        // KernelOnlyArray cleared the superblock UUIDs, so the UUID can only come from the map.
        EXPECT_STREQ("uuid-of-md2", s->pRaidList->pInfo->szUuid) << "array UUIDs are the map's";
        // The top device is empty because no layer file is written in this test.
        EXPECT_STREQ("", s->szTopDevice);
    }

    Spaces pools;
    ASSERT_EQ(1, QORVSpaceInfoEnumByType(SPACE_TYPE_POOL, &pools.p));
    EXPECT_STREQ("/dev/vg1", pools.p->szPath);

    // The volumes of a pool, by its device.
    SPACE_FILTER inPool{};
    // A filter on the pool's device matches its two volumes but not the pool itself.
    inPool.szDevice = "/dev/vg1";
    Spaces volumes;
    ASSERT_EQ(2, Enum(&inPool, volumes));
    EXPECT_EQ(volumes.p->pVgInfo, volumes.p->pNext->pVgInfo);
    EXPECT_EQ(2, volumes.p->pVgInfo->nRefCount);

    // One volume alone holds the shared record alone.
    Spaces one;
    // Getting one volume by its logical-volume path returns one space, and its record is not
    // shared with any other space in that list.
    ASSERT_EQ(1, QORVSpaceInfoGet("/dev/vg1/volume_2", &one.p));
    EXPECT_STREQ("/volume2", one.p->szReference);
    EXPECT_LE(one.p->pVgInfo->nRefCount, 1);
}

TEST_F(SpaceEnum, PoolWithoutLvmGivesNothing)
{
    fixture::AddRaid(KernelOnlyArray(fixture::HealthyRaid5(2, 3)));
    fixture::AddRaid(KernelOnlyArray(fixture::HealthyRaid5(3, 4)));
    // Without an LVM layout, the pool and its /volume1 are dropped. Only the md3 volume is left.
    fixture::WriteSpaceMap({{"/dev/vg1", "@storage_pool", {{"/dev/md2"}}, {}, {{"/volume1", "/dev/vg1/volume_1"}}},
                            MdVolume(3, "/volume2")});
    Spaces spaces;
    ASSERT_EQ(1, Enum(nullptr, spaces));
    EXPECT_EQ(std::vector<std::string>{"/volume2"}, References(spaces));
}

TEST_F(SpaceEnum, FilterByACacheDeviceFindsTheSpaceBehindIt)
{
    fixture::AddRaid(KernelOnlyArray(fixture::HealthyRaid5(2, 3)));
    fixture::AddRaid(KernelOnlyArray(fixture::HealthyRaid5(3, 4)));
    fixture::WriteSpaceMap({MdVolume(2, "/volume1"), MdVolume(3, "/volume2")});
    // Each layer line ties an array UUID to its space path, its top device and its reference. One
    // top device is a cache device and the other is a snapshot origin.
    fixture::WriteFile(VSPACE_LAYER_FILE,
                       "uuid-of-md2=\"SPACE:/dev/md2,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1\"\n"
                       "uuid-of-md3=\"SPACE:/dev/md3,SNAPSHOT_ORG:/dev/mapper/vol2-origin,REFERENCE:/volume2\"\n");

    Spaces cached;
    // Looking up the cache device finds the md2 space beneath it. The space reports the cache
    // device as its top device, and its snapshot origin stays empty.
    ASSERT_EQ(1, QORVSpaceInfoGet("/dev/mapper/cachedev_0", &cached.p));
    ASSERT_EQ(1u, cached.All().size());
    EXPECT_STREQ("/dev/md2", cached.p->szPath);
    EXPECT_STREQ("/dev/mapper/cachedev_0", cached.p->szTopDevice);
    EXPECT_STREQ("", cached.p->szSnapOrigin);

    SPACE_FILTER filter{};
    // Filtering on the snapshot origin path finds /volume2. The filter's string is checked
    // afterwards to show it was not rewritten to the space path.
    filter.szSpacePath = "/dev/mapper/vol2-origin";
    Spaces origin;
    ASSERT_EQ(1, Enum(&filter, origin));
    EXPECT_STREQ("/dev/mapper/vol2-origin", filter.szSpacePath) << "the caller's filter stays as it was";
    EXPECT_STREQ("/volume2", origin.p->szReference);
    EXPECT_STREQ("/dev/mapper/vol2-origin", origin.p->szTopDevice);
    EXPECT_STREQ("/dev/mapper/vol2-origin", origin.p->szSnapOrigin);

    Spaces none;
    // A device that appears on no layer line gives 0 and an empty list.
    EXPECT_EQ(0, QORVSpaceInfoGet("/dev/mapper/cachedev_9", &none.p));
    EXPECT_EQ(nullptr, none.p);
}

TEST_F(SpaceEnum, BuildTaskForANewVolumeWithASpare)
{
    // The job runs as a live child named storage-manager, and its pid goes into the task file.
    pid_t job = fixture::DaemonChild({"storage-manager"});
    fixture::AddRaid(KernelOnlyArray(fixture::HealthyRaid5(2, 3)));
    fixture::RaidArray building = KernelOnlyArray(fixture::HealthyRaid5(3, 5));
    building.syncActivity = 1;
    building.syncDone = 100;
    building.syncTotal = 1000;
    fixture::AddRaid(building);
    fixture::WriteSpaceMap({MdVolume(2, "/volume1")});
    // /volume3 is not in the map, so the task adds a new space with an empty path. Its progress of
    // 100 of 1000 is the sync of md3, the building device. The raid_level value 4 is expected to
    // come out as RAID_LEVEL_RAID5.
    fixture::WriteBuildTask(job, 1,
                            {{"pid", std::to_string(job)},
                             {"path", "/volume3"},
                             {"space_type", "1"},
                             {"device_type", "2"},
                             {"build_task", "1"},
                             {"step", "3"},
                             {"building_devices", "/dev/md3"},
                             {"disks", "/dev/sdb5,/dev/sdc5,/dev/sdd5"},
                             {"is_add_spare", "1"},
                             {"raid_level", "4"}});

    Spaces spaces;
    ASSERT_EQ(2, Enum(nullptr, spaces));
    EXPECT_EQ((std::vector<std::string>{"/volume1", "/volume3"}), References(spaces));
    const SPACE_INFO *pNew = spaces.ByReference("/volume3");
    EXPECT_EQ(SPACE_TYPE_VOLUME, pNew->nType);
    EXPECT_EQ(SPACE_KIND_SIMPLE, pNew->nKind);
    EXPECT_STREQ("", pNew->szPath);
    EXPECT_EQ((Build{0, SPACE_STATUS_TASK, 1, 3, 100, 1000, job}), BuildOf(pNew));
    ASSERT_NE(nullptr, pNew->pRaidList);
    EXPECT_EQ(nullptr, pNew->pRaidList->pNext);
    const RAID_INFO *pArray = pNew->pRaidList->pInfo;
    EXPECT_STREQ("", pArray->szPath);
    EXPECT_EQ(RAID_LEVEL_RAID5, pArray->nLevel);
    // With is_add_spare set, the last of the three listed disks becomes a spare. That leaves two
    // RAID devices, both in sync.
    EXPECT_EQ(2, pArray->nRaidDisks) << "the spare is no RAID device";
    std::vector<std::pair<std::string, int>> members;
    for (const RAID_DISK *d = pArray->pDisks; d; d = d->pNext) {
        members.emplace_back(d->szName, d->nState);
    }
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{
                  {"/dev/sdb5", RAID_DISK_IN_SYNC}, {"/dev/sdc5", RAID_DISK_IN_SYNC}, {"/dev/sdd5", RAID_DISK_SPARE}}),
              members);
    EXPECT_EQ(kIdle, BuildOf(spaces.ByReference("/volume1")));

    // Building spaces meet the filter only once merged.
    SPACE_FILTER byRef{};
    // The filter is applied after the task's space is merged in, so a reference that exists only
    // in a task file still matches.
    byRef.szVolPath = "/volume3";
    Spaces found;
    ASSERT_EQ(1, Enum(&byRef, found));
    EXPECT_EQ(SPACE_STATUS_TASK, found.p->stBuild.nStatusKind);
    fixture::ChildEndSignal(job, 0);
}

TEST_F(SpaceEnum, BuildTaskDiskNameTooLongForTheMemberRecordIsLeftOut)
{
    pid_t job = fixture::DaemonChild({"storage-manager"});
    // The name is "/dev/sd" plus RAID_DISK_NAME_SIZE x characters, so it cannot fit the member
    // record.
    const std::string longDisk = "/dev/sd" + std::string(RAID_DISK_NAME_SIZE, 'x');
    fixture::WriteBuildTask(job, 1,
                            {{"pid", std::to_string(job)},
                             {"path", "/volume3"},
                             {"space_type", "1"},
                             {"device_type", "2"},
                             {"build_task", "1"},
                             {"step", "3"},
                             {"disks", "/dev/sdb5," + longDisk},
                             {"raid_level", "2"}});
    Spaces spaces;
    // With no map, the task's space is the only one listed.
    ASSERT_EQ(1, Enum(nullptr, spaces));
    const SPACE_INFO *pNew = spaces.ByReference("/volume3");
    ASSERT_NE(nullptr, pNew);
    ASSERT_NE(nullptr, pNew->pRaidList);
    std::vector<std::string> members;
    for (const RAID_DISK *d = pNew->pRaidList->pInfo->pDisks; d; d = d->pNext) {
        members.emplace_back(d->szName);
    }
    EXPECT_EQ(std::vector<std::string>{"/dev/sdb5"}, members) << "a cut name would show another disk";
    fixture::ChildEndSignal(job, 0);
}

TEST_F(SpaceEnum, TaskOverAMapSpaceChangesThatSpaceOnly)
{
    pid_t job = fixture::DaemonChild({"storage-manager"});
    fixture::AddRaid(KernelOnlyArray(fixture::HealthyRaid5(2, 3)));
    fixture::AddRaid(KernelOnlyArray(fixture::HealthyRaid5(3, 4)));
    fixture::WriteSpaceMap({MdVolume(2, "/volume1"), MdVolume(3, "/volume2")});
    fixture::WriteBuildTask(job, 1,
                            {{"pid", std::to_string(job)},
                             {"path", "/volume2"},
                             {"space_type", "1"},
                             {"device_type", "2"},
                             {"build_task", "3"},
                             {"step", "9"},
                             {"building_devices", "/dev/md3"}});
    Spaces spaces;
    ASSERT_EQ(2, Enum(nullptr, spaces));
    // A task over a space that is already in the map marks that space as building, with task 3 and
    // step 9. Progress for step 9 comes out as 1 of 0.
    EXPECT_EQ((Build{SPACE_STATE_BUILDING, SPACE_STATUS_TASK, 3, 9, 1, 0, job}),
              BuildOf(spaces.ByReference("/volume2")));
    EXPECT_EQ(kIdle, BuildOf(spaces.ByReference("/volume1")));
    EXPECT_EQ(std::vector<std::string>{"/dev/md3"}, ArrayPaths(spaces.ByReference("/volume2")))
        << "the map space keeps its own arrays";
    fixture::ChildEndSignal(job, 0);
}

TEST_F(SpaceEnum, TaskOfANewSpaceAlreadyInTheMapAddsNoSecondSpace)
{
    pid_t job = fixture::DaemonChild({"storage-manager"});
    fixture::AddRaid(KernelOnlyArray(fixture::HealthyRaid5(2, 3)));
    fixture::LvmVg vg = fixture::AppVg(1, "/dev/md2");
    fixture::LayOutLvm({{vg}, {}});
    fixture::MapVg mapVg;
    mapVg.raids = {{"/dev/md2"}};
    fixture::WriteSpaceMap({{"/dev/vg1", "@storage_pool", {}, {mapVg}, {{"/volume1", "/dev/vg1/volume_1"}}}});
    // A volume being added to the pool, and the pool being grown.
    fixture::WriteBuildTask(job, 1,
                            {{"pid", std::to_string(job)},
                             {"path", "/volume1"},
                             {"space_type", "1"},
                             {"device_type", "2"},
                             {"build_task", "2"},
                             {"step", "8"},
                             {"pool_path", "/dev/vg1"},
                             {"building_devices", "/dev/vg1/volume_1"}});
    Spaces spaces;
    ASSERT_EQ(2, Enum(nullptr, spaces));
    EXPECT_EQ((std::vector<std::string>{"/volume1", "/dev/vg1"}), References(spaces));
    EXPECT_EQ((Build{0, SPACE_STATUS_TASK, 2, 8, 1, 0, job}), BuildOf(spaces.ByReference("/volume1")));
    EXPECT_EQ(kIdle, BuildOf(spaces.ByReference("/dev/vg1")));

    // Task 2 is written later, for the pool itself, with space type 4.
    fixture::WriteBuildTask(job, 2,
                            {{"pid", std::to_string(job)},
                             {"path", "/dev/vg1"},
                             {"space_type", "4"},
                             {"device_type", "2"},
                             {"build_task", "14"},
                             {"step", "14"},
                             {"building_devices", "/dev/md2"}});
    Spaces grown;
    ASSERT_EQ(2, Enum(nullptr, grown));
    // The pool shows its own task, 14 at step 14, with no progress.
    EXPECT_EQ((Build{SPACE_STATE_BUILDING, SPACE_STATUS_TASK, 14, 14, 0, 0, job}),
              BuildOf(grown.ByReference("/dev/vg1")));
    // The pool's task shows on the volume in it too, and the volume's own
    // task, a later copy, shows its step over it with the pool's state kept.
    EXPECT_EQ((Build{SPACE_STATE_BUILDING, SPACE_STATUS_TASK, 2, 8, 1, 0, job}),
              BuildOf(grown.ByReference("/volume1")));
    fixture::ChildEndSignal(job, 0);
}

TEST_F(SpaceEnum, ArraysMissingFromTheKernelAreLeftOut)
{
    fixture::AddRaid(KernelOnlyArray(fixture::HealthyRaid5(3, 3)));
    fixture::LayOutLvm({{fixture::AppVg(1, "/dev/md3")}, {}});
    fixture::MapVg mapVg;
    mapVg.raids = {{"/dev/md3"}, {"/dev/md4"}};
    // The map lists md2 for /volume9 and md4 in the pool, but the kernel only has md3.
    fixture::WriteSpaceMap({MdVolume(2, "/volume9"), {"/dev/vg1", "@storage_pool", {}, {mapVg}, {}}});
    Spaces spaces;
    ASSERT_EQ(2, Enum(nullptr, spaces));
    EXPECT_EQ((std::vector<std::string>{"/volume9", "/dev/vg1"}), References(spaces));
    const SPACE_INFO *pGone = spaces.ByReference("/volume9");
    // Since md2 is missing, /volume9 keeps no arrays, a size of 0 and the simple kind.
    EXPECT_EQ(nullptr, pGone->pRaidList);
    EXPECT_EQ(SPACE_KIND_SIMPLE, pGone->nKind);
    EXPECT_EQ(0u, pGone->ullSize);
    EXPECT_EQ(std::vector<std::string>{"/dev/md3"}, ArrayPaths(spaces.ByReference("/dev/vg1")));
    // The missing arrays are logged with this message.
    EXPECT_TRUE(fixture::SyslogHas("Failed to alloc disk list"));
}

TEST_F(SpaceEnum, KindRedundancyAndContainerOfEachLayout)
{
    // The port multiplier makes sdga and sdgb the expansion-unit disks that the container cases
    // rely on.
    fixture::PortMultiplier(6, "/dev/sdga,/dev/sdgb");
    // Starts from a healthy array and replaces its level and members, all in sync, so each case
    // sets just the layout it needs.
    auto md = [](int n, int level, std::vector<std::string> members) {
        fixture::RaidArray a = KernelOnlyArray(fixture::HealthyRaid5(n, 3));
        a.level = level;
        a.raidDisks = static_cast<int>(members.size());
        a.members.clear();
        for (const std::string &m : members) {
            a.members.push_back({m, "in_sync", ""});
        }
        return a;
    };
    // Puts every given array into vg1 at a single level. The first array's level decides the
    // redundancy in the partition-5 cases: raid5 gives 1 and raid6 gives 2.
    auto pool = [](std::vector<std::string> arrays, const std::string &level = "raid5") {
        fixture::MapVg vg;
        for (const std::string &a : arrays) {
            vg.raids.push_back({a, level});
        }
        return fixture::MapSpace{"/dev/vg1", "@storage_pool", {}, {vg}, {}};
    };
    struct Case {
        const char *szName;
        std::vector<fixture::RaidArray> arrays;
        fixture::MapSpace space;
        int kind, redundancy, container;
    } cases[] = {
        {"one array",
         {md(2, 5, {"sda3", "sdb3"})},
         MdVolume(2, "/volume1"),
         SPACE_KIND_SIMPLE,
         0,
         SPACE_CONTAINER_INTERNAL},
        {"arrays above 100 only",
         {md(101, 1, {"sda6", "sdb6"})},
         MdVolume(101, "/volume1"),
         SPACE_KIND_MD_ABOVE_100,
         0,
         SPACE_CONTAINER_INTERNAL},
        {"arrays above 100 and at most 100",
         {md(2, 1, {"sda3", "sdb3"}), md(101, 1, {"sda6", "sdb6"})},
         {"/dev/md2", "/volume1", {{"/dev/md2"}, {"/dev/md101", "raid1"}}, {}, {}},
         SPACE_KIND_MD_MIXED_100,
         0,
         SPACE_CONTAINER_INTERNAL},
        {"a group with a member on partition 5, raid5 first",
         {md(2, 5, {"sda5", "sdb5", "sdc5"})},
         pool({"/dev/md2"}),
         SPACE_KIND_VG_UNEQUAL,
         1,
         SPACE_CONTAINER_INTERNAL},
        {"a group with a member on partition 5, raid6 first",
         {md(2, 6, {"sda5", "sdb5", "sdc5", "sdd5"})},
         pool({"/dev/md2"}, "raid6"),
         SPACE_KIND_VG_UNEQUAL,
         2,
         SPACE_CONTAINER_INTERNAL},
        {"a group over two arrays, one on partition 3",
         {md(2, 1, {"sda3", "sdb3"}), md(3, 1, {"sda4", "sdb4"})},
         pool({"/dev/md2", "/dev/md3"}),
         SPACE_KIND_VG_MULTI,
         0,
         SPACE_CONTAINER_INTERNAL},
        {"a group over one array on partition 3",
         {md(2, 1, {"sda3", "sdb3"})},
         pool({"/dev/md2"}),
         SPACE_KIND_SIMPLE,
         0,
         SPACE_CONTAINER_INTERNAL},
        {"an array over internal and expansion-unit disks",
         {md(2, 5, {"sda3", "sdga3", "sdgb3"})},
         MdVolume(2, "/volume1"),
         SPACE_KIND_SIMPLE,
         0,
         SPACE_CONTAINER_ALL},
        {"an array of expansion-unit disks",
         {md(2, 1, {"sdga3", "sdgb3"})},
         MdVolume(2, "/volume1"),
         SPACE_KIND_SIMPLE,
         0,
         SPACE_CONTAINER_EUNIT},
        {"an internal disk partition",
         {},
         {"/dev/sdc3", "/volume1", {}, {}, {}},
         SPACE_KIND_DISK,
         0,
         SPACE_CONTAINER_INTERNAL},
        {"a USB disk partition",
         {},
         {"/dev/sde1", "/volume1", {}, {}, {}},
         SPACE_KIND_DISK,
         0,
         SPACE_CONTAINER_INTERNAL},
        {"the boot device", {}, {"/dev/qorvboot3", "/volume1", {}, {}, {}}, SPACE_KIND_SIMPLE, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        // Arrays from the previous case are removed first, so each case sees only its own arrays.
        fixture::RemoveRaids();
        for (const fixture::RaidArray &a : c.arrays) {
            fixture::AddRaid(a);
        }
        fixture::WriteSpaceMap({c.space});
        Spaces spaces;
        ASSERT_EQ(1, Enum(nullptr, spaces));
        EXPECT_EQ(c.kind, spaces.p->nKind);
        EXPECT_EQ(c.redundancy, spaces.p->nRedundancy);
        EXPECT_EQ(c.container, spaces.p->nContainerType);
    }
}

TEST_F(SpaceEnum, HealthAndResyncOfTheArrays)
{
    fixture::RaidArray degraded = KernelOnlyArray(fixture::HealthyRaid5(3, 3));
    // Member 3 is marked faulty, which leaves the array degraded but not resyncing.
    degraded.members[3].state = "faulty";
    fixture::RaidArray waiting = KernelOnlyArray(fixture::HealthyRaid5(4, 4));
    waiting.syncActivity = 1;
    // Sync is active with nothing done yet, so the expected progress is 0 of 5000 under build task
    // 13.
    waiting.syncTotal = 5000;
    struct Case {
        const char *szName;
        fixture::RaidArray array;
        bool groupNormal;
        Build build;
    } cases[] = {
        {"healthy", KernelOnlyArray(fixture::HealthyRaid5(2, 3)), true, kIdle},
        {"degraded and not resyncing", degraded, true, {SPACE_STATE_RAID_DEGRADED, SPACE_STATUS_IDLE, -1, 0, 0, 0, 0}},
        {"raid1 resyncing",
         KernelOnlyArray(fixture::DegradedRaid1Resyncing(2, 3)),
         true,
         {0, SPACE_STATUS_RESYNC, 12, 0, 2048, 122880, 0}},
        {"raid5 waiting to resync", waiting, true, {0, SPACE_STATUS_RESYNC, 13, 0, 0, 5000, 0}},
        {"crashed",
         KernelOnlyArray(fixture::Raid0MissingMember(2, 3)),
         true,
         {SPACE_STATE_RAID_CRASHED, SPACE_STATUS_IDLE, -1, 0, 0, 0, 0}},
        {"group crashed",
         KernelOnlyArray(fixture::HealthyRaid5(2, 3)),
         false,
         {SPACE_STATE_VG_CRASHED, SPACE_STATUS_IDLE, -1, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        fixture::RemoveRaids();
        fixture::AddRaid(c.array);
        std::string path = "/dev/md" + std::to_string(c.array.md);
        fixture::MapVg vg;
        // When the group is not normal, the build state becomes VG_CRASHED even though the array
        // is healthy.
        vg.normal = c.groupNormal;
        vg.raids = {{path}};
        fixture::WriteSpaceMap({{"/dev/vg1", "@storage_pool", {}, {vg}, {}}});
        Spaces spaces;
        ASSERT_EQ(1, Enum(nullptr, spaces));
        EXPECT_EQ(c.build, BuildOf(spaces.p));
        // Only the two crashed states make the space busy. A degraded or resyncing space is not
        // busy.
        bool blBusy = (c.build.state & (SPACE_STATE_RAID_CRASHED | SPACE_STATE_VG_CRASHED)) != 0;
        EXPECT_EQ(blBusy ? 1 : 0, QORVSpaceIsBusy(spaces.p)) << "only a degraded space is still usable";
    }
}

TEST_F(SpaceEnum, ProgressOfEachStepFromItsSource)
{
    pid_t job = fixture::DaemonChild({"storage-manager"});
    // A live resize2fs child is running while the step-7 progress is read from its file.
    pid_t resize = fixture::DaemonChild({"resize2fs"});
    fixture::RaidArray md3 = KernelOnlyArray(fixture::HealthyRaid5(3, 5));
    md3.syncActivity = 1;
    md3.syncDone = 300;
    md3.syncTotal = 1000;
    fixture::AddRaid(md3);
    fixture::RaidArray md4 = KernelOnlyArray(fixture::HealthyRaid5(4, 6));
    md4.syncActivity = 1;
    md4.syncTotal = 2000;
    fixture::AddRaid(md4);
    // The disk copy files hold bytes done and bytes total. sdc has done 100 of 400 MiB and sdd 50
    // of 400 MiB.
    fixture::WriteFile("/tmp/qorvdd.sdc", std::to_string(100ULL << 20) + "/" + std::to_string(400ULL << 20) + "\n");
    fixture::WriteFile("/tmp/qorvdd.sdd", std::to_string(50ULL << 20) + "/" + std::to_string(400ULL << 20) + "\n");
    // The progress files are named after the building device: /dev/vg1/volume_6 becomes
    // mkfs.progress.vg1.volume_6.
    fixture::WriteFile("/tmp/mkfs.progress.vg1.volume_6", "300/1200\n");
    fixture::WriteFile("/tmp/resize2fs.progress.vg1.volume_7", "42.7");

    struct Case {
        int step;
        std::string devices;
        unsigned long long done, total;
    } cases[] = {
        {2, "sdc sdd", 150, 800},            // disk copies, MiB
        {4, "/dev/md3,/dev/md4", 300, 3000}, // resync of every building device
        {6, "/dev/vg1/volume_6", 300, 1200}, // mkfs blocks
        {7, "/dev/vg1/volume_7", 42, 100},   // grow percentage
        {11, "/dev/md3", 1, 0},
        {14, "/dev/md3", 0, 0},
        {1, "/dev/md3", 0, 0},
        {6, "", 0, 0}, // no building device: no progress
    };
    int n = 0;
    for (const Case &c : cases) {
        ++n;
        // Each case gets its own task file n and the reference /volume(10+n), so one enumeration
        // covers every case.
        fixture::WriteBuildTask(job, n,
                                {{"pid", std::to_string(job)},
                                 {"path", "/volume" + std::to_string(10 + n)},
                                 {"space_type", "1"},
                                 {"device_type", "2"},
                                 {"build_task", "2"},
                                 {"step", std::to_string(c.step)},
                                 {"building_devices", c.devices}});
    }
    Spaces spaces;
    ASSERT_EQ(n, Enum(nullptr, spaces));
    n = 0;
    for (const Case &c : cases) {
        std::string reference = "/volume" + std::to_string(10 + ++n);
        SCOPED_TRACE(reference + " step " + std::to_string(c.step));
        const SPACE_INFO *pSpace = spaces.ByReference(reference);
        ASSERT_NE(nullptr, pSpace);
        EXPECT_EQ((Build{0, SPACE_STATUS_TASK, 2, c.step, c.done, c.total, job}), BuildOf(pSpace));
        // None of these tasks lists disks, so no array is attached to the space.
        EXPECT_EQ(nullptr, pSpace->pRaidList) << "only a job that builds an array from disks shows one";
    }
    fixture::ChildEndSignal(resize, 0);
    fixture::ChildEndSignal(job, 0);
}

TEST_F(SpaceEnum, UnreadableMapOrTaskFolderFailsTheCall)
{
    // The map is replaced with a document that has an empty volumes element. Both the enumeration
    // and a single get are expected to return -1 for it.
    fixture::WriteSpaceMapXml("");
    fixture::WriteFile("/tmp/space/space_mapping.xml", "<?xml version=\"1.0\"?>\n<volumes/>\n");
    Spaces spaces;
    EXPECT_EQ(-1, Enum(nullptr, spaces));
    EXPECT_EQ(nullptr, spaces.p);
    EXPECT_TRUE(fixture::SyslogHas("Failed to enum spaces from mapping file"));
    EXPECT_EQ(-1, QORVSpaceInfoGet("/dev/md2", &spaces.p));

    fixture::RemoveTree("/tmp/space");
    // When /tmp/space is a regular file instead of a folder, reading the task files fails and the
    // call returns -1. A missing folder, by contrast, gives an empty list.
    fixture::WriteFile("/tmp/space", "not a folder\n");
    EXPECT_EQ(-1, Enum(nullptr, spaces));
    EXPECT_TRUE(fixture::SyslogHas("Failed to enum spaces from building file"));
}

TEST_F(SpaceEnum, ShortFormsRefuseBadArguments)
{
    Spaces spaces;
    SPACE_INFO *pHeld = QORVSpaceInfoAlloc();
    // The error code is cleared first, so the check below sees only the code set by the call.
    QLIBCErrSetCode(0);
    EXPECT_EQ(-1, QORVSpaceInfoEnum(nullptr, nullptr));
    EXPECT_EQ(ERR_BAD_PARAMETER, QLIBCErrGet());
    // An output pointer that already holds a list is refused by every short form. Only an empty
    // output pointer gives 0, as the last get shows.
    EXPECT_EQ(-1, QORVSpaceInfoEnum(nullptr, &pHeld));
    EXPECT_EQ(-1, QORVSpaceInfoGet(nullptr, &spaces.p));
    EXPECT_EQ(-1, QORVSpaceInfoGet("/dev/md2", &pHeld));
    EXPECT_EQ(-1, QORVSpaceInfoEnumByType(SPACE_TYPE_POOL, &pHeld));
    EXPECT_EQ(0, QORVSpaceInfoGet("/dev/md2", &spaces.p));
    EXPECT_EQ(nullptr, spaces.p);
    QORVSpaceInfoFree(pHeld);
}
