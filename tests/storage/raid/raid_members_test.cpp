// Members of an array as the md driver's sysfs shows them, and the status
// decided from them: which member states count as in sync, how many disks
// each level may lose, finding a disk among the members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_raid.h"
#include "qlib_err.h"
#include "qorv_raid.h"
#include "raid_records.h"

namespace
{

// Holds a member chain and frees it when the scope ends, also when an ASSERT returns early.
struct DiskList {
    RAID_DISK *p = nullptr;
    ~DiskList() { QORVRaidDiskListFree(p); }
};

// A member list of the given states (each node in front, as sysfs gives them).
RAID_DISK *Members(const std::vector<int> &states)
{
    // Names are sda3, sdb3 and so on, in the order of the states. Each node is pushed to the
    // front, so {S, F} gives sdb3 (F) ahead of sda3 (S).
    RAID_DISK *pList = nullptr;
    int i = 0;
    for (int state : states) {
        RAID_DISK *pNode = QORVRaidDiskListAlloc();
        snprintf(pNode->szName, sizeof(pNode->szName), "/dev/sd%c3", 'a' + i++);
        pNode->nState = state;
        QORVRaidDiskListPush(&pList, pNode);
    }
    return pList;
}

class RaidMembers : public ::testing::Test
{
  protected:
    // Each test starts with no arrays set up.
    void SetUp() override { fixture::RemoveRaids(); }
};

} // namespace

TEST_F(RaidMembers, StateAndSlotTextsGiveTheMemberFlags)
{
    // szState and szSlot are the texts written to a member's sysfs state and slot files. nState
    // and nSlot are the flag and slot number expected.
    struct Case {
        const char *szState;
        const char *szSlot;
        int nState;
        int nSlot;
    } cases[] = {
        {"in_sync", "0", RAID_DISK_IN_SYNC, 0},
        {"in_sync,write_mostly", "3", RAID_DISK_IN_SYNC, 3},
        {"faulty", "1", RAID_DISK_FAULTY, 1},
        {"faulty,in_sync", "1", RAID_DISK_FAULTY, 1},
        {"faulty,write_error", "none", RAID_DISK_FAULTY, -1},
        {"write_error", "2", RAID_DISK_ERROR, 2},
        {"blocked", "2", RAID_DISK_IN_SYNC, 2}, // neither in sync nor spare
        {"spare", "none", RAID_DISK_SPARE, -1},
        {"spare", "2", RAID_DISK_REBUILDING, 2},
        {"spare,in_sync", "2", RAID_DISK_IN_SYNC, 2},
    };
    // Each case becomes one member of md2 (sda3, sdb3, …), so a single array carries every state
    // at once.
    fixture::RaidArray array = fixture::HealthyRaid5(2);
    array.members.clear();
    int i = 0;
    for (const Case &c : cases) {
        char name[16];
        snprintf(name, sizeof(name), "sd%c3", 'a' + i++);
        array.members.push_back({name, c.szState, c.szSlot});
    }
    // raidDisks is set to match the ten members added.
    array.raidDisks = static_cast<int>(array.members.size());
    fixture::AddRaid(array);

    for (i = 0; i < static_cast<int>(array.members.size()); ++i) {
        const Case &c = cases[i];
        std::string dir = "/sys/block/md2/md/dev-" + array.members[i].name;
        RAID_DISK *pNode = nullptr;
        ASSERT_EQ(QORVRaidDiskCreate(dir.c_str(), &pNode), 0) << c.szState;
        EXPECT_EQ(std::string(pNode->szName), "/dev/" + array.members[i].name);
        // Faulty wins over in_sync. A spare with a slot counts as rebuilding, and "none" gives a
        // spare with slot -1. A spare that is also in_sync counts as in sync.
        EXPECT_EQ(pNode->nState, c.nState) << "state \"" << c.szState << "\", slot " << c.szSlot;
        EXPECT_EQ(pNode->nSlot, c.nSlot) << "state \"" << c.szState << "\", slot " << c.szSlot;
        // Each single node is freed through the list free, as a list of one.
        QORVRaidDiskListFree(pNode);
    }
}

TEST_F(RaidMembers, ListComesInReverseSortedOrderWithoutUnreadableMembers)
{
    fixture::RaidArray array = fixture::HealthyRaid5(2);
    fixture::AddRaid(array);
    DiskList list;
    ASSERT_EQ(QORVRaidDiskListGet("/dev/md2", &list.p), 0);
    EXPECT_EQ(Names(list.p), (std::vector<std::string>{"/dev/sdd3", "/dev/sdc3", "/dev/sdb3", "/dev/sda3"}));
    EXPECT_EQ(QORVRaidDiskCount(list.p, RAID_DISK_IN_SYNC), 4);

    // A member whose slot cannot be read, one with an empty slot and one
    // without a state are left out; the others stay.
    unlink("/sys/block/md2/md/dev-sdb3/slot");
    fixture::WriteFile("/sys/block/md2/md/dev-sdc3/slot", "");
    unlink("/sys/block/md2/md/dev-sdd3/state");
    DiskList partial;
    ASSERT_EQ(QORVRaidDiskListGet("/dev/md2", &partial.p), 0);
    // Only sda3 survives. Skipped members are logged and do not fail the whole list.
    EXPECT_EQ(Names(partial.p), (std::vector<std::string>{"/dev/sda3"}));
    EXPECT_TRUE(fixture::SyslogHas("Failed to create disk info from /sys/block/md2/md/dev-sdb3 ,errno=0X900"));
    EXPECT_TRUE(fixture::SyslogHas("Failed to create disk info from /sys/block/md2/md/dev-sdc3 ,errno=0XA00"));
    EXPECT_TRUE(fixture::SyslogHas("Failed to get status from /sys/block/md2/md/dev-sdd3, errno=0X900"));
}

TEST_F(RaidMembers, ArrayWithoutMembersLeavesTheCallersListAlone)
{
    fixture::AddRaid(fixture::InactiveArray(3));
    // The marker is never dereferenced. It only shows that the call leaves the caller's pointer
    // untouched when there are no members.
    RAID_DISK *pMarker = reinterpret_cast<RAID_DISK *>(0x1);
    RAID_DISK *pList = pMarker;
    EXPECT_EQ(QORVRaidDiskListGet("/dev/md3", &pList), 0);
    EXPECT_EQ(pList, pMarker);
    EXPECT_EQ(QORVRaidDiskListGet("/dev/md9", &pList), 0) << "no sysfs folder at all";
    EXPECT_EQ(pList, pMarker);

    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVRaidDiskListGet("/dev/sda3", &pList), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_INVALID_PATH);
    EXPECT_EQ(QORVRaidDiskListGet(nullptr, &pList), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // A folder whose name does not begin with "dev-" is refused with ERR_DEVICE_NAME.
    EXPECT_EQ(QORVRaidDiskCreate("/sys/block/md2/md/rd0", &pList), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_DEVICE_NAME);
}

TEST_F(RaidMembers, SysfsReaderKeepsTheLineEnd)
{
    fixture::WriteFile("/sys/block/md2/md/array_state", "clean\nmore\n");
    char buf[32];
    ASSERT_EQ(RaidDiskSysfsRead("/sys/block/md2/md/array_state", buf, sizeof(buf)), 0);
    // Only the first line is read, and its newline is kept.
    EXPECT_STREQ(buf, "clean\n");
    fixture::WriteFile("/sys/block/md2/md/empty", "");
    QLIBCErrSetCode(0);
    // An empty file fails with ERR_READ, while a missing one fails with ERR_OPEN.
    EXPECT_EQ(RaidDiskSysfsRead("/sys/block/md2/md/empty", buf, sizeof(buf)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_READ);
    EXPECT_EQ(RaidDiskSysfsRead("/sys/block/md2/md/none", buf, sizeof(buf)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    EXPECT_EQ(RaidDiskSysfsRead(nullptr, buf, sizeof(buf)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST_F(RaidMembers, StatusFromMembersInSyncAndWhatTheLevelMayLose)
{
    // Short names for the member states keep the case table narrow.
    constexpr int S = RAID_DISK_IN_SYNC, F = RAID_DISK_FAULTY, E = RAID_DISK_ERROR, R = RAID_DISK_REBUILDING,
                  P = RAID_DISK_SPARE;
    struct Case {
        const char *what;
        // mdLevel is the driver's level number, with -1 for linear. raidDisks is the number of
        // members the array should have.
        int mdLevel;
        int raidDisks;
        std::vector<int> members;
        int status;
    } cases[] = {
        {"raid5 of 4, all in sync", 5, 4, {S, S, S, S}, RAID_STATUS_NORMAL},
        {"raid5 of 4, 3 in sync", 5, 4, {S, S, S}, RAID_STATUS_DEGRADED},
        {"raid5 of 4, 2 in sync", 5, 4, {S, S}, RAID_STATUS_CRASHED},
        {"raid5, one faulty", 5, 4, {S, S, S, F}, RAID_STATUS_DEGRADED},
        {"raid5, one in error", 5, 4, {S, S, S, E}, RAID_STATUS_CRASHED},
        {"raid5, a spare being rebuilt", 5, 4, {S, S, S, R}, RAID_STATUS_DEGRADED},
        {"raid5, all in sync and a spare", 5, 4, {S, S, S, S, P}, RAID_STATUS_NORMAL},
        {"raid1 of 2, 1 in sync", 1, 2, {S, R}, RAID_STATUS_DEGRADED},
        {"raid1 of 3, 1 in sync", 1, 3, {S}, RAID_STATUS_DEGRADED},
        {"raid0 missing a member", 0, 2, {S}, RAID_STATUS_CRASHED},
        {"linear, all there", -1, 2, {S, S}, RAID_STATUS_NORMAL},
        {"raid6 of 5, 3 in sync", 6, 5, {S, S, S}, RAID_STATUS_DEGRADED},
        {"raid6 of 5, 2 in sync", 6, 5, {S, S}, RAID_STATUS_CRASHED},
        {"raid10 of 6, 3 in sync", 10, 6, {S, S, S}, RAID_STATUS_DEGRADED},
        {"no members", 1, 2, {}, RAID_STATUS_CRASHED},
    };
    // The status follows how many disks the level may lose. A raid5 of 4 may lose 1, so 3 in sync
    // is degraded and 2 is crashed. A raid1 of 3 may lose 2, so 1 in sync is still degraded. A
    // member in error crashes the array, while a faulty one only degrades it.
    for (const Case &c : cases) {
        mdu_array_info_t array{};
        array.level = c.mdLevel;
        array.raid_disks = c.raidDisks;
        DiskList list;
        list.p = Members(c.members);
        int status = 0;
        ASSERT_EQ(QORVRaidDecideStatus(&array, list.p, &status), 0) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
    }

    mdu_array_info_t raid4{};
    raid4.level = 4;
    raid4.raid_disks = 3;
    DiskList list;
    list.p = Members({S, S, S});
    int status = 0;
    // Level 4, and likewise a null array, makes the call fail with -1.
    EXPECT_EQ(QORVRaidDecideStatus(&raid4, list.p, &status), -1);
    EXPECT_EQ(QORVRaidDecideStatus(nullptr, list.p, &status), -1);
}

TEST_F(RaidMembers, DisksEachLevelMayLose)
{
    struct Case {
        // mayLose is -1 for a level the function does not accept.
        int level, raidDisks, mayLose;
    } cases[] = {
        {RAID_LEVEL_RAID0, 4, 0},
        {RAID_LEVEL_RAID1, 2, 1},
        {RAID_LEVEL_RAID1, 4, 3},
        {RAID_LEVEL_RAID5, 6, 1},
        {RAID_LEVEL_RAID6, 6, 2},
        {RAID_LEVEL_RAID10, 6, 3},
        {RAID_LEVEL_RAID10, 5, 2},
        {RAID_LEVEL_LINEAR, 3, 0},
        {3, 4, -1},
        {0, 4, -1},
        {5, 4, -1},
    };
    for (const Case &c : cases) {
        // raid10 may lose half its disks, rounded down: 3 of 6, 2 of 5. raid1 of n may lose n-1,
        // and raid6 may lose 2. Raw numbers 3, 0 and 5 give -1 while the RAID_LEVEL constants do
        // not, so the function takes those constants, not the driver's level numbers.
        EXPECT_EQ(QORVRaidParityDiskCount(c.level, c.raidDisks), c.mayLose) << c.level << " of " << c.raidDisks;
    }
}

TEST_F(RaidMembers, SearchFindsAMemberOnTheSameDisk)
{
    DiskList list;
    // The pushes leave the list as sdga5, sdb3, sda3.
    for (const char *name : {"/dev/sda3", "/dev/sdb3", "/dev/sdga5"}) {
        RAID_DISK *pNode = QORVRaidDiskListAlloc();
        snprintf(pNode->szName, sizeof(pNode->szName), "%s", name);
        QORVRaidDiskListPush(&list.p, pNode);
    }
    struct Case {
        const char *name;
        int found;
        const char *member;
    } cases[] = {
        {"sdb", 1, "/dev/sdb3"},   {"sdb5", 1, "/dev/sdb3"}, {"/dev/sdb", 1, "/dev/sdb3"}, {"sda1", 1, "/dev/sda3"},
        {"sdga", 1, "/dev/sdga5"}, {"sdg", 0, nullptr},      {"sd", 0, nullptr},           {"sdc", 0, nullptr},
    };
    for (const Case &c : cases) {
        RAID_DISK *pFound = nullptr;
        // A name with partition digits or "/dev/" still finds the member on the same disk. "sdg"
        // does not find sdga5, and "sd" finds nothing, so the whole disk name must match, not just
        // a prefix of it.
        EXPECT_EQ(QORVRaidDiskListSearch(list.p, c.name, &pFound), c.found) << c.name;
        if (c.member) {
            ASSERT_NE(pFound, nullptr) << c.name;
            EXPECT_STREQ(pFound->szName, c.member) << c.name;
        }
    }
    // A null out-pointer is accepted, and only the result is returned.
    EXPECT_EQ(QORVRaidDiskListSearch(list.p, "sdb", nullptr), 1);
    // An empty list gives 0, not an error.
    EXPECT_EQ(QORVRaidDiskListSearch(nullptr, "sdb", nullptr), 0);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVRaidDiskListSearch(list.p, nullptr, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST_F(RaidMembers, PushPutsInFrontAndCountsByStateMask)
{
    DiskList list;
    list.p = Members({RAID_DISK_IN_SYNC, RAID_DISK_SPARE, RAID_DISK_REBUILDING, RAID_DISK_IN_SYNC});
    EXPECT_EQ(Names(list.p), (std::vector<std::string>{"/dev/sdd3", "/dev/sdc3", "/dev/sdb3", "/dev/sda3"}));
    EXPECT_EQ(QORVRaidDiskCount(list.p, RAID_DISK_IN_SYNC), 2);
    // The mask counts members whose state is any of its bits: one spare and one rebuilding give 2.
    EXPECT_EQ(QORVRaidDiskCount(list.p, RAID_DISK_SPARE | RAID_DISK_REBUILDING), 2);
    EXPECT_EQ(QORVRaidDiskCount(list.p, RAID_DISK_ERROR), 0);
    QLIBCErrSetCode(0);
    // A null list gives 0 and also sets ERR_BAD_PARAMETER, so a 0 alone cannot tell an empty list
    // from a bad call.
    EXPECT_EQ(QORVRaidDiskCount(nullptr, RAID_DISK_IN_SYNC), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);

    RAID_DISK *pNode = QORVRaidDiskListAlloc();
    QLIBCErrSetCode(0);
    // A null head pointer fails with ERR_OUT_OF_MEMORY and the node is not taken, so the test
    // frees the node itself.
    EXPECT_EQ(QORVRaidDiskListPush(nullptr, pNode), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OUT_OF_MEMORY);
    QORVRaidDiskListFree(pNode);
    QORVRaidDiskListFree(nullptr);
}
