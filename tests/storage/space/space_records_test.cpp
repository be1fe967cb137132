// Space records: chains (push, unlink, search, free with a shared group
// record), the filter member by member, the busy test and the UUID of a
// space by type and kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_lvm.h"
#include "qlib_err.h"
#include "qorv_space.h"

// Filters name only the members a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace
{

// Copies szText into a fixed-size field through snprintf, so text longer than cb - 1 is cut and
// the field always ends in a terminator when cb is above zero; for example, cb 4 with "abcdef"
// stores "abc".
void Set(char *szField, size_t cb, const char *szText)
{
    snprintf(szField, cb, "%s", szText);
}

// An array with members on the partitions named.
RAID_INFO *RaidRecord(const char *szPath, const char *szUuid, std::vector<const char *> members)
{
    RAID_INFO *pRaid = QORVRaidInfoAlloc();
    Set(pRaid->szPath, sizeof(pRaid->szPath), szPath);
    Set(pRaid->szUuid, sizeof(pRaid->szUuid), szUuid);
    for (const char *szMember : members) {
        RAID_DISK *pDisk = QORVRaidDiskListAlloc();
        Set(pDisk->szName, sizeof(pDisk->szName), szMember);
        QORVRaidDiskListPush(&pRaid->pDisks, pDisk);
    }
    return pRaid;
}

// Uses the path both as szPath and as szDevice, so a space's device equals its own path unless a
// caller overwrites it. The status kind starts as idle, so only records changed afterwards differ
// in the status-kind filter.
SPACE_INFO *SpaceRecord(const char *szPath, const char *szReference, int nType, int nKind)
{
    SPACE_INFO *pSpace = QORVSpaceInfoAlloc();
    Set(pSpace->szPath, sizeof(pSpace->szPath), szPath);
    Set(pSpace->szDevice, sizeof(pSpace->szDevice), szPath);
    Set(pSpace->szReference, sizeof(pSpace->szReference), szReference);
    pSpace->nType = nType;
    pSpace->nKind = nKind;
    pSpace->stBuild.nStatusKind = SPACE_STATUS_IDLE;
    return pSpace;
}

// The name skips the first five characters of the path, so "/dev/vg1" gives "vg1"; the path must
// be at least five characters long.
LVM_VG_INFO *Group(const char *szPath, const char *szUuid)
{
    LVM_VG_INFO *pVg = QORVLvmVgInfoAlloc();
    Set(pVg->szPath, sizeof(pVg->szPath), szPath);
    Set(pVg->szName, sizeof(pVg->szName), szPath + 5);
    Set(pVg->szUuid, sizeof(pVg->szUuid), szUuid);
    return pVg;
}

// Follows pNext from the given node to null and collects each szPath in chain order; a null list
// gives an empty vector. The tests compare these vectors to check chain order.
std::vector<std::string> Paths(const SPACE_INFO *pList)
{
    std::vector<std::string> paths;
    for (; pList; pList = pList->pNext) {
        paths.emplace_back(pList->szPath);
    }
    return paths;
}

// The spaces of a unit: a volume on md2 (members on sda3, sdb3), a pool
// vg1 on md3 (sdc3, sdd3) with a volume and a target cut from it sharing
// its group record, a disk space on sde, an SSD cache on md4 building.
struct Unit {
    // Head of the chain built by the constructor and freed by the destructor. A node split off
    // from this chain is no longer freed through it, so a test must free it or push it back.
    SPACE_INFO *pList = nullptr;
    SPACE_INFO *pVolume, *pPool, *pPoolVolume, *pTarget, *pDisk, *pCache;
    Unit()
    {
        pVolume = SpaceRecord("/dev/md2", "/volume1", SPACE_TYPE_VOLUME, SPACE_KIND_SIMPLE);
        QORVRaidListPush(&pVolume->pRaidList, RaidRecord("/dev/md2", "u-md2", {"/dev/sda3", "/dev/sdb3"}));
        pPool = SpaceRecord("/dev/vg1", "/dev/vg1", SPACE_TYPE_POOL, SPACE_KIND_VG_MULTI);
        pPool->pVgInfo = Group("/dev/vg1", "VgU-1");
        QORVRaidListPush(&pPool->pRaidList, RaidRecord("/dev/md3", "u-md3", {"/dev/sdc3", "/dev/sdd3"}));
        // The pool keeps a group record of its own, while the pool volume and the target point to
        // this second record with the same UUID. Its count is 2 because two spaces hold it, and
        // the first test expects freeing one of them to leave it at 1.
        LVM_VG_INFO *pShared = Group("/dev/vg1", "VgU-1");
        pShared->nRefCount = 2;
        pPoolVolume = SpaceRecord("/dev/vg1/volume_2", "/volume2", SPACE_TYPE_VOLUME, SPACE_KIND_VG_MULTI);
        // The device is overwritten with the container path so that the device filter finds the
        // volume and the target, and not the pool, whose device is its own path.
        Set(pPoolVolume->szDevice, sizeof(pPoolVolume->szDevice), "/dev/vg1");
        pPoolVolume->pVgInfo = pShared;
        pTarget = SpaceRecord("/dev/vg1/iscsi_1", "iqn.t1", SPACE_TYPE_ISCSI, SPACE_KIND_VG_MULTI);
        Set(pTarget->szDevice, sizeof(pTarget->szDevice), "/dev/vg1");
        pTarget->pVgInfo = pShared;
        // Only the target is in resync and only the cache is in a task state, so a status-kind
        // filter on resync picks the target alone.
        pTarget->stBuild.nStatusKind = SPACE_STATUS_RESYNC;
        pDisk = SpaceRecord("/dev/sde", "/volumeUSB1", SPACE_TYPE_VOLUME, SPACE_KIND_DISK);
        pCache = SpaceRecord("/dev/md4", "cache_1", SPACE_TYPE_SSD_CACHE, SPACE_KIND_SIMPLE);
        pCache->stBuild.nStatusKind = SPACE_STATUS_TASK;
        QORVRaidListPush(&pCache->pRaidList, RaidRecord("/dev/md4", "u-md4", {"/dev/sdh1"}));
        // The first test reads the chain back in this same order, which shows that each push
        // appends at the tail.
        for (SPACE_INFO *p : {pVolume, pPool, pPoolVolume, pTarget, pDisk, pCache}) {
            QORVSpaceInfoPush(&pList, p);
        }
    }
    ~Unit() { QORVSpaceInfoFree(pList); }
};

} // namespace

TEST(SpaceChain, PushUnlinkAndFreeWithASharedGroup)
{
    Unit unit;
    // Push order is traversal order, so the head is the volume on md2 and the tail is the cache.
    EXPECT_EQ(Paths(unit.pList), (std::vector<std::string>{"/dev/md2", "/dev/vg1", "/dev/vg1/volume_2",
                                                           "/dev/vg1/iscsi_1", "/dev/sde", "/dev/md4"}));
    // The split returns the node it unlinked and clears that node's pNext. For a node no longer in
    // the chain it returns null.
    EXPECT_EQ(QORVSpaceSplitFromList(&unit.pList, unit.pTarget), unit.pTarget);
    EXPECT_EQ(unit.pTarget->pNext, nullptr);
    EXPECT_EQ(QORVSpaceSplitFromList(&unit.pList, unit.pTarget), nullptr); // no longer in it
    // Unlinking the head moves *ppList on, so the chain now starts at the pool.
    EXPECT_EQ(QORVSpaceSplitFromList(&unit.pList, unit.pVolume), unit.pVolume);
    EXPECT_EQ(Paths(unit.pList), (std::vector<std::string>{"/dev/vg1", "/dev/vg1/volume_2", "/dev/sde", "/dev/md4"}));
    // A null list pointer gives null and logs "bad parameters" instead of touching the node.
    EXPECT_EQ(QORVSpaceSplitFromList(nullptr, unit.pVolume), nullptr);
    EXPECT_TRUE(fixture::SyslogHas("bad parameters"));

    // The target still holds the group it shares with the pool's volume.
    QORVSpaceInfoFree(unit.pTarget);
    // Freeing the split-off target leaves the shared group with its count down from 2 to 1, and
    // the record stays readable through the pool volume.
    EXPECT_EQ(unit.pPoolVolume->pVgInfo->nRefCount, 1);
    EXPECT_STREQ(unit.pPoolVolume->pVgInfo->szUuid, "VgU-1");

    // A node that carries a stale link is cut loose when pushed behind others.
    unit.pVolume->pNext = unit.pPool;
    // The push resets the stale link to null. It also puts the volume back in the chain, so the
    // Unit destructor frees it.
    ASSERT_EQ(QORVSpaceInfoPush(&unit.pList, unit.pVolume), 0);
    EXPECT_EQ(unit.pVolume->pNext, nullptr);
    // Push returns -1 for a null node or a null list pointer, and the error is ERR_BAD_PARAMETER.
    EXPECT_EQ(QORVSpaceInfoPush(&unit.pList, nullptr), -1);
    EXPECT_EQ(QORVSpaceInfoPush(nullptr, unit.pVolume), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // Freeing null is expected to be a no-op.
    QORVSpaceInfoFree(nullptr);
}

TEST(SpaceFilter, MemberByMember)
{
    Unit unit;
    // The filter takes type masks and status kinds through pointers, so the values live in locals.
    // A null pointer member, like a null text member, leaves that criterion out, which is why the
    // empty filter matches every space.
    unsigned uPools = SPACE_TYPE_POOL;
    unsigned uNotPools = SPACE_TYPE_MASK_NOT_POOL;
    unsigned uVolumes = SPACE_TYPE_VOLUME;
    int nResync = SPACE_STATUS_RESYNC;
    int nIdle = SPACE_STATUS_IDLE;
    // Each case sets only the filter members it names. Its expected paths are in chain order. The
    // cases show the rules below. A volume path is compared to the reference of volumes, targets
    // and caches, but not of pools. A device never matches a space whose device is its own path. A
    // disk name matches a member partition of that disk, so "/dev/sdd5" finds the array member
    // sdd3.
    struct Case {
        const char *szName;
        SPACE_FILTER stFilter;
        std::vector<std::string> matches;
    } cases[] = {
        {"nothing set", {}, {"/dev/md2", "/dev/vg1", "/dev/vg1/volume_2", "/dev/vg1/iscsi_1", "/dev/sde", "/dev/md4"}},
        {"pools", {.pnTypeMask = &uPools}, {"/dev/vg1"}},
        {"not pools",
         {.pnTypeMask = &uNotPools},
         {"/dev/md2", "/dev/vg1/volume_2", "/dev/vg1/iscsi_1", "/dev/sde", "/dev/md4"}},
        {"an array", {.szRaidPath = "/dev/md3"}, {"/dev/vg1"}},
        {"an array no space has", {.szRaidPath = "/dev/md30"}, {}},
        {"a volume path", {.szVolPath = "/volume2"}, {"/dev/vg1/volume_2"}},
        {"a target name", {.szVolPath = "iqn.t1"}, {"/dev/vg1/iscsi_1"}},
        {"a cache name", {.szVolPath = "cache_1"}, {"/dev/md4"}},
        {"a pool's reference is no volume path", {.szVolPath = "/dev/vg1"}, {}},
        {"a space path", {.szSpacePath = "/dev/sde"}, {"/dev/sde"}},
        {"a container device", {.szDevice = "/dev/vg1"}, {"/dev/vg1/volume_2", "/dev/vg1/iscsi_1"}},
        {"a device equal to the space's own path never matches", {.szDevice = "/dev/md2"}, {}},
        {"a group UUID", {.szUuid = "VgU-1"}, {"/dev/vg1", "/dev/vg1/volume_2", "/dev/vg1/iscsi_1"}},
        {"a member disk", {.szDisk = "sdb"}, {"/dev/md2"}},
        {"a member disk by a partition of it", {.szDisk = "/dev/sdd5"}, {"/dev/vg1"}},
        {"the disk of a disk space", {.szDisk = "sde1"}, {"/dev/sde"}},
        {"a status kind", {.pnStatusKind = &nResync}, {"/dev/vg1/iscsi_1"}},
        {"a pool path", {.szPoolPath = "/dev/vg1"}, {"/dev/vg1", "/dev/vg1/volume_2", "/dev/vg1/iscsi_1"}},
        {"every member must hold",
         {.szPoolPath = "/dev/vg1", .pnStatusKind = &nIdle, .pnTypeMask = &uVolumes},
         {"/dev/vg1/volume_2"}},
    };
    // The whole chain is checked for every case, and only a return of exactly 1 counts as a match.
    // For the "every member must hold" case, the pool path picks vg1, volume_2 and iscsi_1. The
    // idle status then drops iscsi_1, which is in resync, and the volume type mask drops the pool,
    // which leaves volume_2.
    for (const Case &c : cases) {
        std::vector<std::string> matches;
        for (const SPACE_INFO *p = unit.pList; p; p = p->pNext) {
            if (QORVSpaceFilterMatch(&c.stFilter, p) == 1) {
                matches.emplace_back(p->szPath);
            }
        }
        EXPECT_EQ(matches, c.matches) << c.szName;
    }
    // A zero-initialised filter with no members set, used for the null-argument checks: a null
    // filter or a null space gives 0, not an error code.
    SPACE_FILTER stFilter{};
    EXPECT_EQ(QORVSpaceFilterMatch(nullptr, unit.pPool), 0);
    EXPECT_EQ(QORVSpaceFilterMatch(&stFilter, nullptr), 0);

    // A space of a type outside the table never passes a volume path.
    unit.pDisk->nType = 3;
    // The disk space's reference equals this path, yet with type value 3 the match gives 0 and
    // logs "bad space type: 3". The type decides whether a volume path can be compared at all.
    stFilter.szVolPath = "/volumeUSB1";
    EXPECT_EQ(QORVSpaceFilterMatch(&stFilter, unit.pDisk), 0);
    EXPECT_TRUE(fixture::SyslogHas("bad space type: 3"));
}

TEST(SpaceFilter, SearchGivesTheFirstMatchInTheChain)
{
    Unit unit;
    SPACE_FILTER stFilter{};
    // This UUID is held by the pool, the pool volume and the target. The search returns 1 and
    // gives the first of them in chain order, which is the pool.
    stFilter.szUuid = "VgU-1";
    SPACE_INFO *pFound = nullptr;
    ASSERT_EQ(QORVSpaceInfoSearch(unit.pList, &stFilter, &pFound), 1);
    EXPECT_EQ(pFound, unit.pPool);
    // A null out-pointer is accepted, and the search still reports whether a match exists.
    EXPECT_EQ(QORVSpaceInfoSearch(unit.pList, &stFilter, nullptr), 1);
    stFilter.szUuid = "none";
    // When nothing matches, the search returns 0 and resets pFound to null, clearing the pool left
    // there by the previous call.
    EXPECT_EQ(QORVSpaceInfoSearch(unit.pList, &stFilter, &pFound), 0);
    EXPECT_EQ(pFound, nullptr);
    // A null filter is an error (-1 with ERR_BAD_PARAMETER), not "no match".
    EXPECT_EQ(QORVSpaceInfoSearch(unit.pList, nullptr, &pFound), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(SpaceBusy, CrashedOrBuildingSpacesAreBusy)
{
    struct Case {
        int nState;
        int busy;
    } cases[] = {
        {0, 0},
        {SPACE_STATE_RAID_DEGRADED, 0}, // degraded and not rebuilding: still writable
        {SPACE_STATE_RAID_CRASHED, 1},
        {SPACE_STATE_VG_CRASHED, 1},
        {SPACE_STATE_BUILDING, 1}, // under construction
        {SPACE_STATE_RAID_DEGRADED | SPACE_STATE_BUILDING, 1},
        {-1, 0},
    };
    // One record is reused for every case, and only nState changes between them. A degraded array
    // on its own is not busy, while a crashed array, a crashed group or a build is busy, even when
    // combined with degraded.
    SPACE_INFO *pSpace = SpaceRecord("/dev/md2", "/volume1", SPACE_TYPE_VOLUME, SPACE_KIND_SIMPLE);
    for (const Case &c : cases) {
        pSpace->stBuild.nState = c.nState;
        EXPECT_EQ(QORVSpaceIsBusy(pSpace), c.busy) << c.nState;
    }
    // A null space reports busy (1) rather than an error code.
    EXPECT_EQ(QORVSpaceIsBusy(nullptr), 1);
    QORVSpaceInfoFree(pSpace);
}

TEST(SpaceUuid, ByTypeAndKind)
{
    // vg1 is laid out on md3 so that queries through the lvs tool answer for volumes of vg1. The
    // calls are recorded, and the test checks them at the end.
    fixture::LayOut(fixture::StorageAppliance());
    fixture::LayOutLvm({{fixture::AppVg(1, "/dev/md3")}, {}});
    Unit unit;
    // A volume of kind VG_UNEQUAL gets its UUID from lvs. The expected value is the one the LVM
    // fixture reports for volume_1.
    SPACE_INFO *pKind1 = SpaceRecord("/dev/vg1/volume_1", "/volume1", SPACE_TYPE_VOLUME, SPACE_KIND_VG_UNEQUAL);
    // volume_9 is not in the LVM layout, so lvs knows nothing of it and the result is null.
    SPACE_INFO *pGone = SpaceRecord("/dev/vg1/volume_9", "/volume9", SPACE_TYPE_VOLUME, SPACE_KIND_VG_UNEQUAL);
    SPACE_INFO *pUnused = SpaceRecord("/dev/md5", "@unused", SPACE_TYPE_UNUSED, SPACE_KIND_SIMPLE);
    SPACE_INFO *pBarePool = SpaceRecord("/dev/vg2", "@storage_pool", SPACE_TYPE_POOL, SPACE_KIND_SIMPLE);
    // A type of 32 is outside the known types, so the result is null and the log names the path
    // and the type.
    SPACE_INFO *pOdd = SpaceRecord("/dev/md6", "x", 32, SPACE_KIND_SIMPLE);
    struct Case {
        const char *szName;
        const SPACE_INFO *pSpace;
        const char *szUuid; // null: none
    } cases[] = {
        {"a disk space is named by its path", unit.pDisk, "/dev/sde"},
        {"a volume on an array by the array's UUID", unit.pVolume, "u-md2"},
        {"an SSD cache by its array's", unit.pCache, "u-md4"},
        {"an unused space without arrays has none", pUnused, nullptr},
        {"a volume cut from a pool by its LVM UUID (lvs)", unit.pPoolVolume, nullptr},
        {"a kind-1 volume by its LVM UUID", pKind1, "LvUuid-1-1234-5678"},
        {"a volume lvs does not know has none", pGone, nullptr},
        {"a pool by its group's UUID", unit.pPool, "VgU-1"},
        {"a pool without a group record has none", pBarePool, nullptr},
        {"a type outside the table has none", pOdd, nullptr},
    };
    // A non-null result is allocated and must be freed by the caller. Because free(nullptr) does
    // nothing, the loop frees every result without checking.
    for (const Case &c : cases) {
        char *szUuid = QORVSpaceUuidGet(c.pSpace);
        if (c.szUuid) {
            ASSERT_NE(szUuid, nullptr) << c.szName;
            EXPECT_STREQ(szUuid, c.szUuid) << c.szName;
        } else {
            EXPECT_EQ(szUuid, nullptr) << c.szName;
        }
        free(szUuid);
    }
    EXPECT_TRUE(fixture::SyslogHas("Unknown space type: [/dev/md6]/[32]"));
    std::vector<std::vector<std::string>> lvsCalls = fixture::ToolCalls("/sbin/lvs");
    // Only the three volume cases cut from a group reach lvs, in table order, so the first call
    // ends with volume_2's path. The pool-volume case still returns null after its call.
    ASSERT_EQ(lvsCalls.size(), 3u);
    EXPECT_EQ(lvsCalls[0].back(), "/dev/vg1/volume_2");
    // A null space gives null and sets ERR_BAD_PARAMETER.
    EXPECT_EQ(QORVSpaceUuidGet(nullptr), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // These records were never pushed onto the Unit chain, so each one is freed here. The chain
    // itself is freed by the Unit destructor.
    QORVSpaceInfoFree(pKind1);
    QORVSpaceInfoFree(pGone);
    QORVSpaceInfoFree(pUnused);
    QORVSpaceInfoFree(pBarePool);
    QORVSpaceInfoFree(pOdd);
}
