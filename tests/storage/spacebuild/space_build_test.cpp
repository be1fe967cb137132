// The storage manager's task files: which are read, which removed and
// which left alone, what a task record holds, and the two device facts the
// enumeration takes from here (a device's size, where a space's disks sit).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_lvm.h"
#include "fixture_raid.h"
#include "fixture_service.h"
#include "qlib_err.h"
#include "qorv_space.h"
#include "qorv_spacebuild.h"

namespace
{

// Owns the chain that QORVSpaceBuildFileGet or QORVSpaceBuildFileObjectPush builds, and frees it
// when the test ends, so the chain is also released when an ASSERT returns early.
struct Tasks {
    SPACE_BUILD_TASK *p = nullptr;
    ~Tasks() { QORVSpaceBuildFileObjectFree(p); }
};

// What a test expects of one task.
struct Task {
    // Seen fills these by aggregate initialisation in declaration order, so reordering the fields
    // here changes which record field lands in which member.
    int pid, spaceType, deviceType, buildTask, step;
    std::string path;
    std::vector<std::string> building, disks;
    std::string poolPath;
    int raidLevel, addSpare;
    bool operator==(const Task &o) const
    {
        // Every field takes part, so EXPECT_EQ on two vectors of tasks compares whole records,
        // lists included, and not just the paths that the sort uses.
        return pid == o.pid && spaceType == o.spaceType && deviceType == o.deviceType && buildTask == o.buildTask &&
               step == o.step && path == o.path && building == o.building && disks == o.disks &&
               poolPath == o.poolPath && raidLevel == o.raidLevel && addSpare == o.addSpare;
    }
    // Orders by path only, so that std::sort can make the comparison independent of the order in
    // which the task files are read; "/dev/vg2" sorts before "/volume2", which is why the expected
    // list puts task 2 first.
    bool operator<(const Task &o) const { return path < o.path; }
};
// Lets gtest print a mismatched Task field by field instead of as raw bytes.
std::ostream &operator<<(std::ostream &os, const Task &t)
{
    os << "{pid " << t.pid << " type " << t.spaceType << " dev " << t.deviceType << " task " << t.buildTask << " step "
       << t.step << " path " << t.path << " building";
    for (const std::string &s : t.building) {
        os << " " << s;
    }
    os << " disks";
    for (const std::string &s : t.disks) {
        os << " " << s;
    }
    return os << " pool " << t.poolPath << " level " << t.raidLevel << " spare " << t.addSpare << "}";
}

// Walks the chain from its head through pNext, copying each record in chain order; string lists
// become vectors through fixture::ListItems.
std::vector<Task> Seen(const SPACE_BUILD_TASK *p)
{
    std::vector<Task> tasks;
    for (; p; p = p->pNext) {
        tasks.push_back({p->nPid, p->nSpaceType, p->nDeviceType, p->nBuildTask, p->nStep, p->szPath,
                         fixture::ListItems(p->pslBuildingDevices), fixture::ListItems(p->pslDisks), p->szPoolPath,
                         p->nRaidLevel, p->blAddSpare});
    }
    return tasks;
}

// A process id that no process has any more.
pid_t EndedPid()
{
    // The child exits at once, and the waitpid below reaps it; without the reap the id would still
    // belong to a zombie.
    pid_t pid = fork();
    if (pid == 0) {
        _exit(0);
    }
    int status;
    waitpid(pid, &status, 0);
    return pid;
}

class BuildTasks : public ::testing::Test
{
  protected:
    // The tests write under /tmp, so they must run inside the sandbox; the storage-manager child
    // gives a pid that belongs to a live job.
    void SetUp() override
    {
        ASSERT_TRUE(fixture::InSandbox());
        job_ = fixture::DaemonChild({"storage-manager"});
    }
    void TearDown() override { fixture::ChildEndSignal(job_, 0); }
    // Builds the name the storage manager gives a task file; for pid 1234 and n 2 it is
    // "/tmp/space/space_building_1234_2".
    static std::string TaskFile(pid_t pid, int n)
    {
        return "/tmp/space/space_building_" + std::to_string(pid) + "_" + std::to_string(n);
    }
    pid_t job_ = -1;
};

} // namespace

// No task file is written, so the call succeeds and leaves the list head null.
TEST_F(BuildTasks, NoSpaceFolderIsNoTask)
{
    Tasks tasks;
    ASSERT_EQ(0, QORVSpaceBuildFileGet(&tasks.p));
    EXPECT_EQ(nullptr, tasks.p);
}

TEST_F(BuildTasks, TasksOfRunningJobsAreRead)
{
    std::string pid = std::to_string(job_);
    // Every value is quoted, and building_devices holds an empty entry between two commas; the
    // expected record has only "/dev/md3" and "/dev/md4", so empty entries are dropped.
    fixture::WriteFile(TaskFile(job_, 1), "pid=\"" + pid +
                                              "\"\n"
                                              "path=\"/volume2\"\n"
                                              "space_type=\"1\"\n"
                                              "device_type=\"2\"\n"
                                              "build_task=\"1\"\n"
                                              "step=\"3\"\n"
                                              "is_add_spare=\"1\"\n"
                                              "pool_path=\"/dev/vg1\"\n"
                                              "building_devices=\"/dev/md3,,/dev/md4\"\n"
                                              "disks=\"/dev/sdc3,/dev/sdd3,/dev/sde3\"\n"
                                              "raid_level=\"4\"\n");
    // No raid_level, no disks; keys in any order, unquoted.
    fixture::WriteFile(TaskFile(job_, 2), "step=6\nbuild_task=14\npath=/dev/vg2\nspace_type=4\npid=" + pid +
                                              "\ndevice_type=2\nbuilding_devices=/dev/vg2/volume_3\n");
    fixture::WriteFile(TaskFile(job_, 3), ""); // just created by the storage manager
    // Paths longer than the record's fields: a cut one would name another
    // space, so these tasks are passed over.
    fixture::WriteFile(TaskFile(job_, 4), "pid=" + pid + "\npath=/volume" + std::string(300, '1') + "\n");
    fixture::WriteFile(TaskFile(job_, 5),
                       "pid=" + pid + "\npath=/dev/vg3\npool_path=/dev/vg" + std::string(200, '3') + "\n");
    // Only files 1 and 2 should come back: the empty file 3 and the two files with over-long paths
    // add no record.
    Tasks tasks;
    ASSERT_EQ(0, QORVSpaceBuildFileGet(&tasks.p));
    std::vector<Task> seen = Seen(tasks.p);
    std::sort(seen.begin(), seen.end());
    // File 2 gives no raid_level, is_add_spare, pool_path or disks, so those fields come back as
    // 0, an empty string and an empty list.
    std::vector<Task> expected = {
        {job_, 4, 2, 14, 6, "/dev/vg2", {"/dev/vg2/volume_3"}, {}, "", 0, 0},
        {job_,
         1,
         2,
         1,
         3,
         "/volume2",
         {"/dev/md3", "/dev/md4"},
         {"/dev/sdc3", "/dev/sdd3", "/dev/sde3"},
         "/dev/vg1",
         4,
         1},
    };
    EXPECT_EQ(expected, seen);
    EXPECT_TRUE(fixture::Exists(TaskFile(job_, 3))) << "a file still empty stays for its job";
}

TEST_F(BuildTasks, AnEndedJobsFileGoesOddNamesStay)
{
    pid_t ended = EndedPid();
    std::string line = "pid=\"" + std::to_string(ended) + "\"\npath=\"/volume1\"\nspace_type=\"1\"\n";
    // Each name falls outside the "<pid>_<n>" form: no number, a ".tmp" suffix, a non-numeric pid,
    // an empty pid, another file, and a signed number. They all hold the ended pid, so the file
    // name, not the content, is what must keep them.
    std::vector<std::string> kept = {
        "/tmp/space/space_building_" + std::to_string(ended),
        "/tmp/space/space_building_" + std::to_string(ended) + "_1.tmp",
        "/tmp/space/space_building_x_1",
        "/tmp/space/space_building__1",
        "/tmp/space/space_mapping.xml",
        "/tmp/space/space_building_" + std::to_string(ended) + "_+1",
    };
    for (const std::string &path : kept) {
        fixture::WriteFile(path, line);
    }
    fixture::WriteFile(TaskFile(ended, 7), line);
    // This is the only file whose pid still runs, so it is the single record expected back.
    fixture::WriteFile(TaskFile(job_, 8), "pid=\"" + std::to_string(job_) + "\"\npath=\"/volume1\"\n");
    Tasks tasks;
    ASSERT_EQ(0, QORVSpaceBuildFileGet(&tasks.p));
    ASSERT_EQ(1u, Seen(tasks.p).size());
    EXPECT_EQ(job_, tasks.p->nPid);
    EXPECT_FALSE(fixture::Exists(TaskFile(ended, 7))) << "the task file of an ended job is removed";
    for (const std::string &path : kept) {
        EXPECT_TRUE(fixture::Exists(path)) << path << " is no task file and must stay";
    }
}

TEST_F(BuildTasks, ChainOrderAndBadArguments)
{
    Tasks tasks;
    // The records are not freed one by one; once pushed, they are released with the chain held by
    // tasks.
    SPACE_BUILD_TASK *rg[3];
    for (int i = 0; i < 3; ++i) {
        rg[i] = QORVSpaceBuildFileObjectAlloc();
        ASSERT_NE(nullptr, rg[i]);
        // A fresh record already carries an allocated, empty disk list, so pslDisks can be
        // dereferenced straight after the alloc.
        EXPECT_EQ(0u, rg[i]->pslDisks->nItem);
        rg[i]->nStep = i;
        ASSERT_EQ(0, QORVSpaceBuildFileObjectPush(&tasks.p, rg[i]));
    }
    std::vector<int> steps;
    for (const SPACE_BUILD_TASK *p = tasks.p; p; p = p->pNext) {
        steps.push_back(p->nStep);
    }
    // Pushing steps 0, 1 and 2 gives 0, 2, 1: each push after the first is inserted directly
    // behind the head.
    EXPECT_EQ((std::vector<int>{0, 2, 1}), steps) << "the first stays first, later ones go right behind it";
    // The error code is cleared first, so the ERR_BAD_PARAMETER checked next can only come from
    // this push.
    QLIBCErrSetCode(0);
    EXPECT_EQ(-1, QORVSpaceBuildFileObjectPush(&tasks.p, nullptr));
    EXPECT_EQ(ERR_BAD_PARAMETER, QLIBCErrGet());
    EXPECT_EQ(-1, QORVSpaceBuildFileGet(nullptr));
    // tasks.p is non-null here, so the read is refused rather than appended onto the existing
    // chain.
    EXPECT_EQ(-1, QORVSpaceBuildFileGet(&tasks.p)) << "a list that holds tasks is refused";
}

TEST(DeviceSize, BlockDevicesOfEveryKind)
{
    ASSERT_TRUE(fixture::InSandbox());
    fixture::LayOut(fixture::StorageAppliance());
    fixture::Disk disk = fixture::HealthyDisk("sdc");
    // An exact byte count is set so that the size is checked to the byte, not in rounded units.
    disk.sizeBytes = 2000398934016ULL;
    fixture::AddDisk(disk);
    fixture::RaidArray array = fixture::HealthyRaid5(2);
    array.uuid.clear();
    fixture::AddRaid(array);
    fixture::LvmVg vg = fixture::AppVg(1, "/dev/md2");
    // 5 << 40 is 5497558138880 bytes, past the 32-bit range, so a size cut to 32 bits would not
    // match.
    vg.lvs[0].sizeBytes = 5ULL << 40;
    fixture::LayOutLvm({{vg}, {}});

    // The md device's expected size is read from its node with stat instead of being written down
    // as a number.
    struct stat stMd;
    ASSERT_EQ(0, stat("/dev/md2", &stMd));
    struct Case {
        const char *szDev;
        int ret;
        uint64_t size;
    } cases[] = {
        {"/dev/sdc", 0, 2000398934016ULL},
        {"/dev/md2", 0, static_cast<uint64_t>(stMd.st_size)},
        {"/dev/mapper/vg1-volume_1", 0, 5ULL << 40},
        {"/dev/vg1/volume_1", 0, 5ULL << 40},
        {"/dev/vg1/volume_9", -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szDev);
        // The size starts at 1 so that a success that never writes it still fails the comparison.
        uint64_t size = 1;
        QLIBCErrSetCode(0);
        EXPECT_EQ(c.ret, QORVSpaceDeviceSizeGet(c.szDev, &size));
        if (c.ret == 0) {
            EXPECT_EQ(c.size, size);
        } else {
            EXPECT_EQ(ERR_OPEN, QLIBCErrGet());
        }
    }
    // The fault is armed on the mapper node but the query uses the /dev/vg1 path, so the failure
    // shows that both names reach the same device; the log line names the path exactly as it was
    // passed.
    fixture::ArmFault("/dev/mapper/vg1-volume_1", "getsize", 0, EIO);
    uint64_t size = 0;
    EXPECT_EQ(-1, QORVSpaceDeviceSizeGet("/dev/vg1/volume_1", &size));
    EXPECT_TRUE(fixture::SyslogHas("Failed to get size of device : /dev/vg1/volume_1"));
    QLIBCErrSetCode(0);
    EXPECT_EQ(-1, QORVSpaceDeviceSizeGet(nullptr, &size));
    EXPECT_EQ(ERR_BAD_PARAMETER, QLIBCErrGet());
}

TEST(DiskContainer, WhereTheDisksOfAListSit)
{
    ASSERT_TRUE(fixture::InSandbox());
    fixture::LayOut(fixture::StorageAppliance());
    // Ports sdga and sdgb sit behind port multiplier 6, which makes them the expansion-unit disks
    // of these cases.
    fixture::PortMultiplier(6, "/dev/sdga,/dev/sdgb");
    struct Case {
        const char *szName;
        std::vector<std::string> disks;
        int ret, type, internal, eunit;
    } cases[] = {
        {"an internal and an expansion-unit disk", {"/dev/sda3", "/dev/sdga3"}, 0, 1, 1, 1},
        {"internal disks only", {"/dev/sda5", "sdb5", "/dev/sdc"}, 0, 2, 3, 0},
        {"expansion-unit disks only", {"/dev/sdga3", "/dev/sdgb3"}, 0, 4, 0, 2},
        {"other ports count as neither", {"/dev/sde1", "/dev/sdh1", "/dev/sda3", "/dev/md2"}, 0, 2, 1, 0},
        {"no internal and no expansion-unit disk", {"/dev/sde1", "/dev/sdh"}, -1, 0, 0, 0},
        {"an empty list", {}, -1, 0, 0, 0},
    };
    // Per the table, a mix of internal and expansion-unit disks gives type 1, internal only gives
    // 2, and expansion-unit only gives 4. Partition numbers and a missing "/dev/" prefix do not
    // change the count; sde, sdh and md2 count as neither, and a list with no counted disk returns
    // -1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        PQLIBSZLIST psl = QLIBCSzListAlloc(512);
        for (const std::string &disk : c.disks) {
            QLIBCSzListPush(&psl, disk.c_str());
        }
        SPACE_DISK_CONTAINER result{};
        EXPECT_EQ(c.ret, QORVSpaceDiskListContainerType(psl, &result));
        if (c.ret == 0) {
            EXPECT_EQ(c.type, result.nType);
            EXPECT_EQ(c.internal, result.nInternal);
            EXPECT_EQ(c.eunit, result.nEunit);
        }
        QLIBCSzListFree(psl);
    }
    SPACE_DISK_CONTAINER result{};
    // A null list is refused with -1 in the same way as a list with no counted disk.
    EXPECT_EQ(-1, QORVSpaceDiskListContainerType(nullptr, &result));
}
