// Array records read from the md driver (through the platform layer's
// array stand-ins), sysfs and "/proc/devices": the fields of each kind of
// array, the listing of running arrays, lists and their searches, copies,
// and the rebuild progress of several arrays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_raid.h"
#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_raid.h"
#include "raid_records.h"

namespace
{

// Bytes in one MiB. Expected sizes below are written as multiples of it, so 60 * kMiB is 62914560
// bytes.
constexpr uint64_t kMiB = 1024 * 1024;

// Holds a record chain and frees it when the scope ends, so a failed ASSERT that returns early
// still frees it. It starts null, and a call that fails leaves it null.
struct List {
    RAID_LIST *p = nullptr;
    ~List() { QORVRaidListFree(p); }
};

// Holds a string list made with QLIBCSzListAlloc(512) as soon as the holder is built. Calls get
// &p, so the destructor frees whatever pointer the holder has at the end.
struct SzList {
    PQLIBSZLIST p = QLIBCSzListAlloc(512);
    ~SzList() { QLIBCSzListFree(p); }
};

// Walks the chain from head to tail and collects each record's path. A node without a record gives
// "(null)", so a bad node shows up in a failed comparison instead of a crash.
std::vector<std::string> Paths(const RAID_LIST *p)
{
    std::vector<std::string> paths;
    for (; p; p = p->pNext) {
        paths.emplace_back(p->pInfo ? p->pInfo->szPath : "(null)");
    }
    return paths;
}

// Builds a bare record with only the path and level set, for list tests that need no driver.
// snprintf with sizeof keeps the path inside the field and ends it with a terminator.
RAID_INFO *Record(const char *szPath, int nLevel = RAID_LEVEL_RAID5)
{
    RAID_INFO *pInfo = QORVRaidInfoAlloc();
    snprintf(pInfo->szPath, sizeof(pInfo->szPath), "%s", szPath);
    pInfo->nLevel = nLevel;
    return pInfo;
}

// Builds a member node with only its name set, ready to push onto a record's disk list.
RAID_DISK *Member(const char *szName)
{
    RAID_DISK *pNode = QORVRaidDiskListAlloc();
    snprintf(pNode->szName, sizeof(pNode->szName), "%s", szName);
    return pNode;
}

// The arrays of a unit with every kind the tests need, side by side.
void LayOutArrays()
{
    // Sets up md2, md3, md10 and md101. md3 does not run, so the listings below show only md2,
    // md10 and md101.
    fixture::AddRaid(fixture::HealthyRaid5(2, 3));
    fixture::AddRaid(fixture::InactiveArray(3));
    fixture::AddRaid(fixture::DegradedRaid1Resyncing(10, 5));
    fixture::AddRaid(fixture::Raid0MissingMember(101, 6));
}

class RaidInfo : public ::testing::Test
{
  protected:
    // Each test starts with no arrays, an empty mdp major cache and a "/proc/devices" that gives
    // 254 as the mdp major. The reset is needed because a major, once found, is kept between
    // calls.
    void SetUp() override
    {
        fixture::RemoveRaids();
        QORVRaidMdpMajorCacheReset();
        fixture::ProcFile("/proc/devices", fixture::ProcDevicesText(254));
    }
    // Clears the cache again so a major found in this test does not carry into the next one.
    void TearDown() override { QORVRaidMdpMajorCacheReset(); }
};

} // namespace

TEST_F(RaidInfo, HealthyRaid5OfFour)
{
    fixture::AddRaid(fixture::HealthyRaid5(2));
    Info info;
    ASSERT_EQ(QORVRaidInfoGet("/dev/md2", &info.p), 1);
    EXPECT_EQ(info.p->nMdNumber, 2);
    EXPECT_STREQ(info.p->szPath, "/dev/md2");
    EXPECT_STREQ(info.p->szUuid, "") << "the UUID is the space code's to fill";
    EXPECT_EQ(info.p->nLevel, RAID_LEVEL_RAID5);
    EXPECT_EQ(info.p->nSbMajor, 1);
    EXPECT_EQ(info.p->nSbMinor, 2);
    EXPECT_EQ(info.p->nStatus, RAID_STATUS_NORMAL);
    EXPECT_EQ(info.p->stRebuild.nState, RAID_REBUILD_IDLE);
    // A raid5 of four 60 MiB members uses one member's worth for parity, so it holds 3 × 60 = 180
    // MiB.
    EXPECT_EQ(info.p->ullSizeBytes, 180 * kMiB);
    EXPECT_EQ(info.p->ullComponentBytes, 60 * kMiB);
    EXPECT_EQ(info.p->nRaidDisks, 4);
    EXPECT_EQ(info.p->nActiveDisks, 4);
    EXPECT_EQ(info.p->nSpareDisks, 0);
    // Members come in reverse of sysfs's sorted order, sdd3 first.
    EXPECT_EQ(Names(info.p->pDisks), (std::vector<std::string>{"/dev/sdd3", "/dev/sdc3", "/dev/sdb3", "/dev/sda3"}));
}

TEST_F(RaidInfo, DegradedRaid1Resyncing)
{
    fixture::AddRaid(fixture::DegradedRaid1Resyncing(2));
    Info info;
    ASSERT_EQ(QORVRaidInfoGet("/dev/md2", &info.p), 1);
    EXPECT_EQ(info.p->nLevel, RAID_LEVEL_RAID1);
    EXPECT_EQ(info.p->nStatus, RAID_STATUS_DEGRADED);
    EXPECT_EQ(info.p->stRebuild.nState, RAID_REBUILD_RUNNING);
    // The driver's rebuild figures are passed through unchanged: 2048 done of 122880.
    EXPECT_EQ(info.p->stRebuild.ullDone, 2048u);
    EXPECT_EQ(info.p->stRebuild.ullTotal, 122880u);
    EXPECT_EQ(info.p->nActiveDisks, 1);
    // The member being rebuilt counts as a spare, not as active, so this raid1 of 2 shows 1 active
    // and 1 spare.
    EXPECT_EQ(info.p->nSpareDisks, 1);
    EXPECT_EQ(info.p->ullSizeBytes, 60 * kMiB);
    EXPECT_EQ(info.p->ullComponentBytes, 60 * kMiB);
    ASSERT_NE(info.p->pDisks, nullptr);
    EXPECT_STREQ(info.p->pDisks->szName, "/dev/sdb3");
    EXPECT_EQ(info.p->pDisks->nState, RAID_DISK_REBUILDING);
    EXPECT_EQ(info.p->pDisks->nSlot, 1);
}

TEST_F(RaidInfo, Raid0MissingAMemberIsCrashedAndHasNoComponentSize)
{
    fixture::AddRaid(fixture::Raid0MissingMember(2));
    Info info;
    ASSERT_EQ(QORVRaidInfoGet("/dev/md2", &info.p), 1);
    EXPECT_EQ(info.p->nLevel, RAID_LEVEL_RAID0);
    EXPECT_EQ(info.p->nStatus, RAID_STATUS_CRASHED);
    // With a member gone, the component size is 0, but the whole size is still filled in as 120
    // MiB.
    EXPECT_EQ(info.p->ullComponentBytes, 0u);
    EXPECT_EQ(info.p->ullSizeBytes, 120 * kMiB);
    EXPECT_EQ(Names(info.p->pDisks), (std::vector<std::string>{"/dev/sdc3"}));
}

TEST_F(RaidInfo, StatusOfRaid10AndOfLevelsWithoutABitIsTheDrivers)
{
    // All members in sync, but the driver knows better.
    fixture::AddRaid(fixture::Raid10Array(2));
    Info raid10;
    ASSERT_EQ(QORVRaidInfoGet("/dev/md2", &raid10.p), 1);
    EXPECT_EQ(raid10.p->nLevel, RAID_LEVEL_RAID10);
    // The status comes from the driver, not from the members: all four are in sync, yet the array
    // is degraded.
    EXPECT_EQ(raid10.p->nStatus, RAID_STATUS_DEGRADED);
    EXPECT_EQ(QORVRaidDiskCount(raid10.p->pDisks, RAID_DISK_IN_SYNC), 4);

    fixture::RaidArray raid4 = fixture::HealthyRaid5(4, 7);
    raid4.level = 4;
    // Driver status 2 maps to crashed, as RequestsOnAnOpenArray also shows.
    raid4.driverStatus = 2;
    fixture::AddRaid(raid4);
    Info info4;
    ASSERT_EQ(QORVRaidInfoGet("/dev/md4", &info4.p), 1);
    // An unsupported level is stored as 0 and logged, but the record is still returned with rc 1.
    EXPECT_EQ(info4.p->nLevel, 0);
    EXPECT_EQ(info4.p->nStatus, RAID_STATUS_CRASHED);
    EXPECT_TRUE(fixture::SyslogHas("Not supported RAID level: 4"));

    // A status the driver should never give.
    fixture::WriteFile("/run/qorvemu/dev/md2/array_status", "7\n");
    Info odd;
    // Clears the error code first, so the check below sees only what this call set and not a code
    // left from earlier.
    QLIBCErrSetCode(0);
    // A status the code does not know fails the whole read: rc is -1, the record stays null and
    // the error is ERR_EXTERNAL.
    EXPECT_EQ(QORVRaidInfoGet("/dev/md2", &odd.p), -1);
    EXPECT_EQ(odd.p, nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_EXTERNAL);
    EXPECT_TRUE(fixture::SyslogHas("unknown raid status, status=7"));
}

TEST_F(RaidInfo, ArrayThatDoesNotRunGivesNoRecord)
{
    fixture::AddRaid(fixture::InactiveArray(3));
    RAID_INFO *pInfo = nullptr;
    // An array that does not run is not an error. The call gives 0 and no record, and the
    // detection call also gives 0.
    EXPECT_EQ(QORVRaidInfoGet("/dev/md3", &pInfo), 0);
    EXPECT_EQ(pInfo, nullptr);
    EXPECT_EQ(QORVRaidIsDetected("/dev/md3"), 0);

    QLIBCErrSetCode(0);
    // A path that is not an md node is refused with ERR_INVALID_PATH.
    EXPECT_EQ(QORVRaidInfoGet("/dev/sda3", &pInfo), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_INVALID_PATH);
    // md7 has no node, so opening it fails with ERR_OPEN, both for the record and for the
    // detection call.
    EXPECT_EQ(QORVRaidInfoGet("/dev/md7", &pInfo), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    EXPECT_EQ(QORVRaidIsDetected("/dev/md7"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    EXPECT_EQ(pInfo, nullptr);
}

TEST_F(RaidInfo, FailingRequestsFailTheRecord)
{
    fixture::AddRaid(fixture::HealthyRaid5(2));
    // op names the driver request that will fail, err is the errno it fails with, and code is the
    // library error expected.
    struct Case {
        const char *op;
        int err;
        int code;
    } cases[] = {
        {"array_info", EIO, ERR_EXTERNAL},
        {"getsize", EIO, ERR_EXTERNAL},
        {"sync_status", EINVAL, ERR_EXTERNAL},
    };
    for (const Case &c : cases) {
        // Empties the faults file before each arm, so a fault armed in the last round cannot fail
        // this round for the wrong reason.
        fixture::WriteFile("/run/qorvemu/dev/md2/faults", "");
        fixture::ArmFault("/dev/md2", c.op, 0, c.err);
        RAID_INFO *pInfo = nullptr;
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVRaidInfoGet("/dev/md2", &pInfo), -1) << c.op;
        EXPECT_EQ(pInfo, nullptr) << c.op;
        // Whichever request fails, the record is dropped and the error is ERR_EXTERNAL.
        EXPECT_EQ(QLIBCErrGet(), c.code) << c.op;
    }
    fixture::WriteFile("/run/qorvemu/dev/md2/faults", "");
    fixture::ArmFault("/dev/md2", "array_info", 0, EIO);
    // Detection also fails when the array info request fails, and the failure is logged.
    EXPECT_EQ(QORVRaidIsDetected("/dev/md2"), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to ioctl /dev/md2, errno=0X8000"));
}

TEST_F(RaidInfo, ComponentSizeOfLargeArraysComesFromSysfs)
{
    // Version 1.2 and 4 GiB or more: the driver's 32-bit KiB may not hold
    // it, so sysfs is asked (here it says something else, to tell them apart).
    fixture::RaidArray big = fixture::HealthyRaid5(2);
    big.componentKiB = 2 * 1024 * 1024; // 2 GiB members: a 6 GiB array
    fixture::AddRaid(big);
    // Sysfs gives 2097000 KiB, which differs from the driver's 2097152. Expecting 2097000 × 1024
    // bytes therefore proves sysfs was read.
    fixture::WriteFile("/sys/block/md2/md/component_size", "2097000\n");
    Info info;
    ASSERT_EQ(QORVRaidInfoGet("/dev/md2", &info.p), 1);
    // The whole size still comes from the driver's 6 GiB, not from sysfs.
    EXPECT_EQ(info.p->ullSizeBytes, 6ULL * 1024 * kMiB);
    EXPECT_EQ(info.p->ullComponentBytes, 2097000ULL * 1024);

    // Version 0.90: the driver's figure, whatever the size.
    big.sbMajor = 0;
    big.sbMinor = 90;
    fixture::AddRaid(big);
    fixture::WriteFile("/sys/block/md2/md/component_size", "2097000\n");
    Info old;
    ASSERT_EQ(QORVRaidInfoGet("/dev/md2", &old.p), 1);
    EXPECT_EQ(old.p->ullComponentBytes, 2ULL * 1024 * kMiB);

    // A sysfs figure of 50 bytes or more, or none, gives 0.
    fixture::WriteFile("/sys/block/md2/md/component_size", std::string(50, '1'));
    int fd = open("/dev/md2", O_RDONLY);
    EXPECT_EQ(QORVRaidComponentSizeGet(fd), 0u);
    fixture::WriteFile("/sys/block/md2/md/component_size", std::string(48, '0') + "7");
    // The result is twice the sysfs figure: "…7" gives 14, just as 64 gives 128 and 1000 gives
    // 2000 below.
    EXPECT_EQ(QORVRaidComponentSizeGet(fd), 14u);
    // Removing the file makes the result 0.
    unlink("/sys/block/md2/md/component_size");
    EXPECT_EQ(QORVRaidComponentSizeGet(fd), 0u);
    close(fd);
}

TEST_F(RaidInfo, PartitionableArraysAreToldByTheMdpMajor)
{
    fixture::WriteFile("/dev/md_d1", std::string(4096, '\0'));
    fixture::WriteFile("/sys/block/md_d1/md/component_size", "1000\n");
    // md64 gets a figure of its own, so the result shows which folder was read: md64's 64 doubles
    // to 128, md_d1's 1000 to 2000.
    fixture::WriteFile("/sys/block/md64/md/component_size", "64\n");
    int fd = open("/dev/md_d1", O_RDONLY);
    ASSERT_GE(fd, 0);
    // A kernel without "mdp": every array is a plain one (md_d1 is minor 64).
    fixture::ProcFile("/proc/devices", fixture::ProcDevicesText(-1));
    // With no mdp major known, md_d1 is taken as the plain array of its minor, so md64's folder is
    // read.
    EXPECT_EQ(QORVRaidComponentSizeGet(fd), 128u);
    // An unknown major is looked up again on the next call.
    fixture::ProcFile("/proc/devices", fixture::ProcDevicesText(254));
    EXPECT_EQ(QORVRaidComponentSizeGet(fd), 2000u);
    // A known one is kept: the node's major is 253 now, but 254 is kept...
    fixture::ProcFile("/proc/devices", fixture::ProcDevicesText(253));
    EXPECT_EQ(QORVRaidComponentSizeGet(fd), 128u);
    // ...until the reset.
    QORVRaidMdpMajorCacheReset();
    EXPECT_EQ(QORVRaidComponentSizeGet(fd), 2000u);
    close(fd);
}

TEST_F(RaidInfo, PathEnumListsRunningArraysInSysfsOrder)
{
    LayOutArrays();
    SzList paths;
    // Only running arrays are listed, in the order shown, and md3 is left out. The call gives 0.
    ASSERT_EQ(QORVRaidPathEnum(&paths.p), 0);
    EXPECT_EQ(fixture::ListItems(paths.p), (std::vector<std::string>{"/dev/md10", "/dev/md101", "/dev/md2"}));

    // Folders that are no array are passed over.
    fixture::MakeDirs("/sys/block/md_d0");
    SzList again;
    ASSERT_EQ(QORVRaidPathEnum(&again.p), 0);
    EXPECT_EQ(fixture::ListItems(again.p), fixture::ListItems(paths.p));

    // With /sys/block gone, the call still gives 0, with an empty list rather than an error.
    fixture::RemoveTree("/sys/block");
    SzList none;
    EXPECT_EQ(QORVRaidPathEnum(&none.p), 0);
    EXPECT_EQ(none.p->nItem, 0u);
}

TEST_F(RaidInfo, InfoEnumKeepsTheFirstArrayFirstAndTheRestReversed)
{
    LayOutArrays();
    List list;
    // The return value is the number of records, 3.
    ASSERT_EQ(QORVRaidInfoEnum(&list.p), 3);
    // The listing order is md10, md101, md2. md10 stays at the head, and each later record goes
    // right behind the head. md101 goes in first, then md2 ahead of it: md10, md2, md101.
    EXPECT_EQ(Paths(list.p), (std::vector<std::string>{"/dev/md10", "/dev/md2", "/dev/md101"}));
    EXPECT_EQ(list.p->pInfo->nLevel, RAID_LEVEL_RAID1);
}

TEST_F(RaidInfo, InfoEnumSkipsAnArrayThatStopsAndFailsOnOtherErrors)
{
    LayOutArrays();
    // md101 stops between the listing and the reading of its size.
    fixture::ArmFault("/dev/md101", "getsize", 0, ENODEV);
    List list;
    // ENODEV on the size request means the array has gone. That array is skipped and logged, and
    // the other two are still returned.
    ASSERT_EQ(QORVRaidInfoEnum(&list.p), 2);
    EXPECT_EQ(Paths(list.p), (std::vector<std::string>{"/dev/md10", "/dev/md2"}));
    EXPECT_TRUE(fixture::SyslogHas("RAID not exist /dev/md101"));

    // Any other failure, here EIO on md2's sync status, fails the whole listing with -1 and leaves
    // the list null.
    fixture::ArmFault("/dev/md2", "sync_status", 0, EIO);
    List failed;
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVRaidInfoEnum(&failed.p), -1);
    EXPECT_EQ(failed.p, nullptr);
    EXPECT_TRUE(fixture::SyslogHas("failed to enum RAID info"));
    // A null out-pointer is refused with -1.
    EXPECT_EQ(QORVRaidInfoEnum(nullptr), -1);
}

TEST_F(RaidInfo, PushInsertsBehindTheHead)
{
    List list;
    for (const char *path : {"/dev/md1", "/dev/md2", "/dev/md3"}) {
        // Each push gives 0. After a push, the records are part of the chain that the List holder
        // frees.
        ASSERT_EQ(QORVRaidListPush(&list.p, Record(path)), 0);
    }
    // md1 is the head. md2 goes behind it, then md3 goes behind the head, ahead of md2: md1, md3,
    // md2.
    EXPECT_EQ(Paths(list.p), (std::vector<std::string>{"/dev/md1", "/dev/md3", "/dev/md2"}));
    QLIBCErrSetCode(0);
    // A null record is refused with ERR_BAD_PARAMETER.
    EXPECT_EQ(QORVRaidListPush(&list.p, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // Freeing a null list must return without fault.
    QORVRaidListFree(nullptr);
}

TEST_F(RaidInfo, SearchByPathDiskPartitionAndRebuildState)
{
    fixture::LayOut(fixture::StorageAppliance());
    List list;
    RAID_INFO *pMd2 = Record("/dev/md2", RAID_LEVEL_RAID5);
    QORVRaidDiskListPush(&pMd2->pDisks, Member("/dev/sda3"));
    QORVRaidDiskListPush(&pMd2->pDisks, Member("/dev/sdb3"));
    RAID_INFO *pMd10 = Record("/dev/md10", RAID_LEVEL_RAID1);
    QORVRaidDiskListPush(&pMd10->pDisks, Member("/dev/sdc5"));
    pMd10->stRebuild.nState = RAID_REBUILD_WAITING;
    RAID_INFO *pMd1 = Record("/dev/md1", RAID_LEVEL_RAID0);
    QORVRaidDiskListPush(&pMd1->pDisks, Member("/dev/sdd6"));
    pMd1->stRebuild.nState = RAID_REBUILD_RUNNING;
    QORVRaidListPush(&list.p, pMd2);
    QORVRaidListPush(&list.p, pMd1);
    QORVRaidListPush(&list.p, pMd10); // order: md2, md10, md1

    // The filter takes pointers to ints, so the values are named locals whose addresses stay valid
    // for the whole loop.
    int zero = 0, one = 1, three = 3, five = 5, six = 6, nine = 9;
    struct Case {
        const char *what;
        // From the cases, the filter fields are a string key, a pointer to a rebuild flag, a
        // pointer to a partition number, and a key kind that says whether the string is a path or
        // a disk.
        RAID_SEARCH_FILTER filter;
        const char *found;
    } cases[] = {
        {"path", {"/dev/md10", nullptr, nullptr, RAID_SEARCH_KEY_PATH}, "/dev/md10"},
        {"path of no array", {"/dev/md1x", nullptr, nullptr, RAID_SEARCH_KEY_PATH}, nullptr},
        {"path, not a prefix", {"/dev/md", nullptr, nullptr, RAID_SEARCH_KEY_PATH}, nullptr},
        {"disk", {"sdc", nullptr, nullptr, RAID_SEARCH_KEY_DISK}, "/dev/md10"},
        {"partition of a disk", {"sdb1", nullptr, nullptr, RAID_SEARCH_KEY_DISK}, "/dev/md2"},
        {"disk of no array", {"sde", nullptr, nullptr, RAID_SEARCH_KEY_DISK}, nullptr},
        {"first member's partition 5", {nullptr, nullptr, &five, 0}, "/dev/md10"},
        {"first member's partition 3", {nullptr, nullptr, &three, 0}, "/dev/md2"},
        {"partition of no array", {nullptr, nullptr, &nine, 0}, nullptr},
        {"not rebuilding", {nullptr, &zero, nullptr, 0}, "/dev/md2"},
        {"rebuilding or waiting, redundant levels only", {nullptr, &one, nullptr, 0}, "/dev/md10"},
        {"path wins over nothing else", {"/dev/md1", &one, nullptr, RAID_SEARCH_KEY_PATH}, "/dev/md1"},
        {"another path skips the array", {"/dev/md10", nullptr, &three, RAID_SEARCH_KEY_PATH}, "/dev/md10"},
        {"a disk or a partition", {"sde", nullptr, &six, RAID_SEARCH_KEY_DISK}, "/dev/md1"},
    };
    // Each filter is tried against md2, md10, md1 in that order. For example, partition 3 finds
    // md2 through sda3, and the rebuild flag 1 finds md10, which is waiting, but not md1, which is
    // raid0 and marked running.
    for (const Case &c : cases) {
        RAID_INFO *pFound = nullptr;
        int rc = QORVRaidListSearch(list.p, &c.filter, &pFound);
        // rc is 1 when a record matches and 0 when none does. pFound is checked only when a match
        // is expected.
        EXPECT_EQ(rc, c.found ? 1 : 0) << c.what;
        if (c.found && pFound) {
            EXPECT_STREQ(pFound->szPath, c.found) << c.what;
        }
    }
    // A raid0 rebuilding is not what callers look for when they ask for
    // rebuilding arrays.
    pMd10->stRebuild.nState = RAID_REBUILD_IDLE;
    RAID_SEARCH_FILTER rebuilding{nullptr, &one, nullptr, 0};
    // A null out-pointer is accepted, and only the result code is returned. With md10 idle, the
    // only rebuilding array is raid0 md1, which is not counted, so the result is 0.
    EXPECT_EQ(QORVRaidListSearch(list.p, &rebuilding, nullptr), 0);
    // A null filter is refused with -1.
    EXPECT_EQ(QORVRaidListSearch(list.p, nullptr, nullptr), -1);
}

TEST_F(RaidInfo, DupCopiesDeeplyWithMembersReversed)
{
    fixture::AddRaid(fixture::HealthyRaid5(2));
    Info info;
    ASSERT_EQ(QORVRaidInfoGet("/dev/md2", &info.p), 1);
    // Fills the UUID, which the reader leaves empty, so the copy of that field can be checked.
    snprintf(info.p->szUuid, sizeof(info.p->szUuid), "%s", "abc");
    Info copy;
    copy.p = QORVRaidInfoDup(info.p);
    ASSERT_NE(copy.p, nullptr);
    EXPECT_STREQ(copy.p->szPath, "/dev/md2");
    EXPECT_STREQ(copy.p->szUuid, "abc");
    EXPECT_EQ(copy.p->ullSizeBytes, info.p->ullSizeBytes);
    EXPECT_EQ(copy.p->nStatus, info.p->nStatus);
    // The member list of the copy comes out in reverse of the original: sda3 first instead of
    // sdd3.
    EXPECT_EQ(Names(copy.p->pDisks), (std::vector<std::string>{"/dev/sda3", "/dev/sdb3", "/dev/sdc3", "/dev/sdd3"}));
    // The copy has its own member nodes, not the original's, so freeing both holders frees nothing
    // twice.
    EXPECT_NE(copy.p->pDisks, info.p->pDisks);
    // Copying null gives null.
    EXPECT_EQ(QORVRaidInfoDup(nullptr), nullptr);
}

TEST_F(RaidInfo, ProgressSumsRebuildingAndWaitingArrays)
{
    LayOutArrays(); // md10 rebuilds: 2048 of 122880
    fixture::AddRaid(fixture::HealthyRaid5(4, 7));
    fixture::SetRaidSync(4, 1, 0, 500000); // waits for its turn
    SzList paths;
    for (const char *path : {"/dev/md2", "/dev/md10", "/dev/md4"}) {
        QLIBCSzListPush(&paths.p, path);
    }
    // Both values start at 7. The results below show the sums replace what the caller passed
    // rather than add to it.
    uint64_t done = 7, total = 7;
    ASSERT_EQ(QORVRaidRebuildProgressCaculate(paths.p, &done, &total), 0);
    // done is only md10's 2048, because md4 waits at 0 and md2 is idle. total adds md10's 122880
    // and md4's 500000, giving 622880.
    EXPECT_EQ(done, 2048u);
    EXPECT_EQ(total, 122880u + 500000u);

    int fd = open("/dev/md4", O_RDONLY);
    RAID_REBUILD_STATUS status{};
    ASSERT_EQ(QORVRaidRebuildStatusGet(fd, &status), 0);
    // md4 reports the waiting state.
    EXPECT_EQ(status.nState, RAID_REBUILD_WAITING);
    close(fd);

    QLIBCSzListPush(&paths.p, "/dev/md3"); // does not run
    QLIBCErrSetCode(0);
    // One array that does not run fails the whole sum with ERR_NO_DEVICE, and the failure is
    // logged.
    EXPECT_EQ(QORVRaidRebuildProgressCaculate(paths.p, &done, &total), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_DEVICE);
    EXPECT_TRUE(fixture::SyslogHas("Failed to get rebuilding status for /dev/md3, errno=0X600"));
}

TEST_F(RaidInfo, RequestsOnAnOpenArray)
{
    fixture::AddRaid(fixture::DegradedRaid1Resyncing(2));
    int fd = open("/dev/md2", O_RDONLY);
    ASSERT_GE(fd, 0);
    mdu_array_info_t array{};
    // Each request helper works on an already open descriptor and fills the caller's out-value.
    EXPECT_EQ(QORVRaidIoctlInfo(fd, &array), 0);
    EXPECT_EQ(array.level, 1);
    uint64_t cbSize = 0;
    EXPECT_EQ(QORVRaidIoctlSize(fd, &cbSize), 0);
    EXPECT_EQ(cbSize, 60 * kMiB);
    int status = 0;
    EXPECT_EQ(QORVRaidIoctlStatus(fd, &status), 0);
    EXPECT_EQ(status, RAID_STATUS_DEGRADED);
    // Driver status 0 maps to normal and 2 to crashed.
    for (const char *text : {"0", "2"}) {
        fixture::WriteFile("/run/qorvemu/dev/md2/array_status", text);
        EXPECT_EQ(QORVRaidIoctlStatus(fd, &status), 0);
        EXPECT_EQ(status, text[0] == '0' ? RAID_STATUS_NORMAL : RAID_STATUS_CRASHED);
    }
    fixture::SetRaidSync(2, 0, 99, 99);
    // The fields start as running, 5 and 5, so the checks show that an idle array resets every
    // field to zero.
    RAID_REBUILD_STATUS rebuild{RAID_REBUILD_RUNNING, 5, 5};
    EXPECT_EQ(QORVRaidRebuildStatusGet(fd, &rebuild), 0);
    EXPECT_EQ(rebuild.nState, RAID_REBUILD_IDLE);
    EXPECT_EQ(rebuild.ullDone, 0u);
    EXPECT_EQ(rebuild.ullTotal, 0u);

    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVRaidIoctlInfo(fd, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // An invalid descriptor fails, and each null out-pointer is refused with -1.
    EXPECT_EQ(QORVRaidRebuildStatusGet(-1, &rebuild), -1);
    EXPECT_EQ(QORVRaidIoctlStatus(fd, nullptr), -1);
    EXPECT_EQ(QORVRaidIoctlSize(fd, nullptr), -1);
    close(fd);

    // The array stops: the driver answers ENODEV, told apart by its code.
    fixture::AddRaid(fixture::InactiveArray(2));
    fd = open("/dev/md2", O_RDONLY);
    QLIBCErrSetCode(0);
    // ENODEV from the stopped array is reported as ERR_NO_DEVICE, which tells it apart from other
    // failures.
    EXPECT_EQ(QORVRaidIoctlStatus(fd, &status), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_DEVICE);
    close(fd);
}
