// The snapshot-origin layer over the recording dmsetup: mapper names,
// making an origin once, removing only the expected one, following a size
// change, the sweep of stale nodes, and the layer through the stack on a
// volume, for one space and for every volume.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_lvm.h"
#include "fixture_raid.h"
#include "fixture_space.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_str.h"
#include "qorv_snaporigin.h"
#include "qorv_space.h"
#include "qorv_vspace.h"

namespace
{

using Calls = std::vector<std::vector<std::string>>;
// The device sizes here are in bytes. 2 GiB is 4194304 sectors of 512 bytes, which is the length
// that appears in the dmsetup tables.
constexpr unsigned long long kGiB = 1ULL << 30;

// A mapped device's stand-in of the given size.
void Device(const std::string &path, unsigned long long bytes)
{
    // An empty file resized to the wanted length stands for the device, so size readers see that
    // many bytes.
    fixture::WriteFile(path, "");
    std::filesystem::resize_file(path, bytes);
}

// The path and the device get the same string, and the kind is always SPACE_KIND_DISK.
SPACE_INFO Space(const char *szPath, const char *szReference, int nType = SPACE_TYPE_VOLUME)
{
    SPACE_INFO space{};
    snprintf(space.szPath, sizeof(space.szPath), "%s", szPath);
    snprintf(space.szDevice, sizeof(space.szDevice), "%s", szPath);
    snprintf(space.szReference, sizeof(space.szReference), "%s", szReference);
    space.nType = nType;
    space.nKind = SPACE_KIND_DISK;
    return space;
}

// Returns the argument list of each recorded dmsetup run, in call order.
Calls DmCalls()
{
    return fixture::ToolCalls("/sbin/dmsetup");
}

// The tables dmsetup read, "<verb> <name> <table>" each.
std::vector<std::string> Tables()
{
    // A missing tables file means dmsetup read no table and gives an empty list.
    std::vector<std::string> lines;
    if (!fixture::Exists("/run/fake/dmsetup_tables")) {
        return lines;
    }
    std::string text = fixture::ReadFile("/run/fake/dmsetup_tables");
    // Only lines ended by a newline are kept, so any unterminated tail is dropped.
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
        lines.push_back(text.substr(at, nl - at));
    }
    return lines;
}

// Forgets dmsetup's calls and armed faults, keeping the mapped devices.
void ResetDm()
{
    // Empties the call log and the fault list, so each later check sees only its own calls and no
    // fault armed earlier.
    fixture::WriteFile("/run/fake/calls_sbin_dmsetup", "");
    fixture::WriteFile("/run/qorvemu/lvm/faults", "");
}

// Takes ownership of the string and frees it, turning null into "(null)" so that both outcomes
// compare as std::string.
std::string Str(char *sz)
{
    std::string s = sz ? sz : "(null)";
    QLIBCStrFree(sz);
    return s;
}

class SnapOrigin : public ::testing::Test
{
  protected:
    // Each test starts from an empty LVM layout, with no recorded tables and a 2 GiB vg1-volume_1
    // node to build on.
    void SetUp() override
    {
        ASSERT_TRUE(fixture::InSandbox());
        fixture::LayOutLvm({});
        unlink("/run/fake/dmsetup_tables");
        Device("/dev/mapper/vg1-volume_1", 2 * kGiB);
    }
};

} // namespace

// Only "/volumeN" with N above 0 maps to "volN-origin". Zero, negative numbers, iSCSI names, other
// names and the empty string give no name.
TEST_F(SnapOrigin, MapperNamesFromTheReference)
{
    struct Case {
        const char *szReference;
        const char *szName; // null: none
    } cases[] = {
        {"/volume12", "vol12-origin"},
        {"/volume1", "vol1-origin"},
        {"/volume0", nullptr},
        {"/volume-3", nullptr},
        {"iqn.2026-01.com.qorv:target-1", nullptr},
        {"cache1", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szReference);
        std::string name = Str(SnapshotOriginNameGet(c.szReference));
        std::string path = Str(SnapshotOriginDevPathGet(c.szReference));
        if (c.szName) {
            EXPECT_EQ(c.szName, name);
            EXPECT_EQ(std::string("/dev/mapper/") + c.szName, path);
            continue;
        }
        EXPECT_EQ("(null)", name);
        EXPECT_EQ("(null)", path);
        // Every operation on such a space fails without running dmsetup.
        SPACE_INFO space = Space("/dev/mapper/vg1-volume_1", c.szReference);
        char szOut[VSPACE_DEV_SIZE] = {};
        EXPECT_EQ(-1, SnapshotOriginDmCreate("/dev/mapper/vg1-volume_1", c.szReference, szOut, sizeof(szOut)));
        EXPECT_EQ(-1, SnapshotOriginDevCreate(&space, "/dev/mapper/vg1-volume_1"));
        VSPACE_OP_ARG arg{"/dev/mapper/vg1-volume_1", &space, nullptr};
        EXPECT_EQ(-1, SnapshotOrigin_Create(&arg, szOut, sizeof(szOut)));
        EXPECT_EQ(-1, SnapshotOriginDmRemove(c.szReference, "/dev/mapper/vol1-origin"));
        snprintf(space.szSnapOrigin, sizeof(space.szSnapOrigin), "/dev/mapper/vol1-origin");
        EXPECT_EQ(-1, SnapshotOrigin_Delete(&arg));
        EXPECT_STREQ("/dev/mapper/vol1-origin", space.szSnapOrigin) << "a failed removal keeps the record";
        VSPACE_RESIZE_ARG resize{&space, "/dev/mapper/vg1-volume_1"};
        EXPECT_EQ(-1, SnapshotOrigin_Resize(&resize));
    }
    // After all the refusals, dmsetup must never have been run.
    EXPECT_TRUE(DmCalls().empty());
    EXPECT_TRUE(fixture::SyslogHas("Can't parse Volume /volume0"));
    EXPECT_EQ(nullptr, SnapshotOriginNameGet(nullptr));
}

// Create builds "0 <sectors> snapshot-origin <input device>". The 2 GiB input is 2^31 / 512 =
// 4194304 sectors. Load afterwards returns the same path, and the single recorded call shows that
// it made nothing new. Sectors of a missing node read as 0.
TEST_F(SnapOrigin, CreatedOnceWithTheTableOnItsInput)
{
    SPACE_INFO space = Space("/dev/vg1/volume_1", "/volume1");
    VSPACE_OP_ARG arg{"/dev/mapper/vg1-volume_1", &space, nullptr};
    char szDev[VSPACE_DEV_SIZE] = {};
    ASSERT_EQ(0, SnapshotOrigin_Create(&arg, szDev, sizeof(szDev)));
    EXPECT_STREQ("/dev/mapper/vol1-origin", szDev);
    EXPECT_STREQ("/dev/mapper/vol1-origin", space.szSnapOrigin);
    char szAgain[VSPACE_DEV_SIZE] = {};
    ASSERT_EQ(0, SnapshotOrigin_Load(&arg, szAgain, sizeof(szAgain)));
    EXPECT_STREQ("/dev/mapper/vol1-origin", szAgain);
    EXPECT_EQ((Calls{{"create", "vol1-origin"}}), DmCalls());
    EXPECT_EQ((std::vector<std::string>{"create vol1-origin 0 4194304 snapshot-origin /dev/mapper/vg1-volume_1"}),
              Tables());
    EXPECT_EQ(4194304LL, SnapshotOriginSectorsGet("/dev/mapper/vol1-origin"));
    EXPECT_EQ(0LL, SnapshotOriginSectorsGet("/dev/mapper/none"));

    // PathFill walks the pNext chain. It fills only volume-type spaces whose origin node exists,
    // so the iSCSI target sharing /volume1 stays empty, and so does /volume2, which has no node.
    SPACE_INFO list = Space("/dev/vg1/volume_1", "/volume1");
    SPACE_INFO target = Space("/dev/vg1/iscsi_1", "/volume1", SPACE_TYPE_ISCSI);
    SPACE_INFO other = Space("/dev/vg1/volume_2", "/volume2");
    list.pNext = &target;
    target.pNext = &other;
    SnapshotOriginPathFill(&list);
    EXPECT_STREQ("/dev/mapper/vol1-origin", list.szSnapOrigin);
    EXPECT_STREQ("", target.szSnapOrigin) << "only volumes carry an origin";
    EXPECT_STREQ("", other.szSnapOrigin) << "no node, no origin";

    EXPECT_EQ(-1, SnapshotOrigin_Create(nullptr, szDev, sizeof(szDev)));
    VSPACE_OP_ARG noDev{nullptr, &space, nullptr};
    // The error code is cleared first, so ERR_BAD_PARAMETER can only come from this call with a
    // null device.
    QLIBCErrSetCode(0);
    EXPECT_EQ(-1, SnapshotOrigin_Create(&noDev, szDev, sizeof(szDev)));
    EXPECT_EQ(ERR_BAD_PARAMETER, QLIBCErrGet());
}

// With dmsetup create failing, the call returns -1, the space keeps no origin path, and both the
// command and the failure are logged.
TEST_F(SnapOrigin, AFailedCreationLeavesNoRecord)
{
    fixture::LvmFault("dmsetup", "create", 1);
    SPACE_INFO space = Space("/dev/vg1/volume_1", "/volume1");
    VSPACE_OP_ARG arg{"/dev/mapper/vg1-volume_1", &space, nullptr};
    char szDev[VSPACE_DEV_SIZE] = {};
    EXPECT_EQ(-1, SnapshotOrigin_Create(&arg, szDev, sizeof(szDev)));
    EXPECT_STREQ("", space.szSnapOrigin);
    EXPECT_TRUE(fixture::SyslogHas("Creating snapshot-origin of [/sbin/dmsetup create vol1-origin"));
    EXPECT_TRUE(fixture::SyslogHas("Failed to create snapshot-origin of /dev/mapper/vg1-volume_1 is failed"));
}

// The origin path must fit in the caller's buffer before anything is made. Too small a buffer
// gives ERR_BUFFER_SIZE with no dmsetup call, and 24 bytes are enough.
TEST_F(SnapOrigin, AnOriginWhosePathTheBufferCannotTakeIsNotMade)
{
    SPACE_INFO space = Space("/dev/vg1/volume_1", "/volume1");
    VSPACE_OP_ARG arg{"/dev/mapper/vg1-volume_1", &space, nullptr};
    // "/dev/mapper/vol1-origin" is 23 characters and its terminator.
    char szShort[23] = {};
    QLIBCErrSetCode(0);
    EXPECT_EQ(-1, SnapshotOrigin_Create(&arg, szShort, sizeof(szShort)));
    EXPECT_EQ(ERR_BUFFER_SIZE, QLIBCErrGet());
    QLIBCErrSetCode(0);
    EXPECT_EQ(-1, SnapshotOriginDmCreate("/dev/mapper/vg1-volume_1", "/volume1", szShort, sizeof(szShort)));
    EXPECT_EQ(ERR_BUFFER_SIZE, QLIBCErrGet());
    EXPECT_STREQ("", space.szSnapOrigin);
    EXPECT_TRUE(DmCalls().empty()) << "nothing is made that the caller could not be told of";

    char szExact[24] = {};
    ASSERT_EQ(0, SnapshotOrigin_Create(&arg, szExact, sizeof(szExact)));
    EXPECT_STREQ("/dev/mapper/vol1-origin", szExact);
}

// Delete with nothing recorded is a no-op returning 0. A record naming another volume's origin is
// refused with -1, left unchanged and not passed to dmsetup. A failing remove also keeps the
// record, so it can be retried.
TEST_F(SnapOrigin, RemovedOnlyWhenTheRecordIsTheExpectedDevice)
{
    Device("/dev/mapper/vol1-origin", 2 * kGiB);
    SPACE_INFO space = Space("/dev/vg1/volume_1", "/volume1");
    VSPACE_OP_ARG arg{"/dev/mapper/vg1-volume_1", &space, nullptr};

    EXPECT_EQ(0, SnapshotOrigin_Delete(&arg)) << "nothing recorded, nothing to do";
    snprintf(space.szSnapOrigin, sizeof(space.szSnapOrigin), "/dev/mapper/vol2-origin");
    EXPECT_EQ(-1, SnapshotOrigin_UnLoad(&arg));
    EXPECT_STREQ("/dev/mapper/vol2-origin", space.szSnapOrigin);
    EXPECT_TRUE(DmCalls().empty()) << "another volume's origin is not touched";
    EXPECT_TRUE(fixture::SyslogHas("Deleting snapshot-origin of /dev/vg1/volume_1 fail"));

    snprintf(space.szSnapOrigin, sizeof(space.szSnapOrigin), "/dev/mapper/vol1-origin");
    fixture::LvmFault("dmsetup", "remove", 1);
    EXPECT_EQ(-1, SnapshotOrigin_Delete(&arg));
    EXPECT_STREQ("/dev/mapper/vol1-origin", space.szSnapOrigin) << "a later deletion tries again";
    fixture::LayOutLvm({});
    Device("/dev/mapper/vol1-origin", 2 * kGiB);
    EXPECT_EQ(0, SnapshotOrigin_Delete(&arg));
    EXPECT_STREQ("", space.szSnapOrigin);
    EXPECT_EQ((Calls{{"remove", "vol1-origin"}}), DmCalls());
    EXPECT_FALSE(fixture::Exists("/dev/mapper/vol1-origin"));
    EXPECT_EQ(-1, SnapshotOrigin_Delete(nullptr));
}

// A space without an origin resizes with 0 and no calls, and a null argument gives -1. An origin
// is then made on the 2 GiB device, and the device is grown to 3 GiB.
TEST_F(SnapOrigin, ResizeReloadsSuspendsAndResumes)
{
    SPACE_INFO space = Space("/dev/vg1/volume_1", "/volume1");
    VSPACE_RESIZE_ARG resize{&space, "/dev/mapper/vg1-volume_1"};
    EXPECT_EQ(0, SnapshotOrigin_Resize(&resize)) << "a space without origin";
    EXPECT_TRUE(DmCalls().empty());
    EXPECT_EQ(-1, SnapshotOrigin_Resize(nullptr));

    char szDev[VSPACE_DEV_SIZE] = {};
    ASSERT_EQ(0, SnapshotOriginDmCreate("/dev/mapper/vg1-volume_1", "/volume1", szDev, sizeof(szDev)));
    snprintf(space.szSnapOrigin, sizeof(space.szSnapOrigin), "%s", szDev);
    std::filesystem::resize_file("/dev/mapper/vg1-volume_1", 3 * kGiB);

    // The steps run in the order reload, suspend, resume. A failure stops the later steps and
    // gives -1, and a failing resume still returns -1 after all three calls.
    struct Case {
        const char *szFail; // the step that fails, or null
        Calls calls;
        int ret;
    } cases[] = {
        {"reload", {{"reload", "vol1-origin"}}, -1},
        {"suspend", {{"reload", "vol1-origin"}, {"suspend", "vol1-origin"}}, -1},
        {"resume", {{"reload", "vol1-origin"}, {"suspend", "vol1-origin"}, {"resume", "vol1-origin"}}, -1},
        {nullptr, {{"reload", "vol1-origin"}, {"suspend", "vol1-origin"}, {"resume", "vol1-origin"}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szFail ? c.szFail : "none");
        // Clearing the log and faults before each case keeps the calls of one case out of the
        // next.
        ResetDm();
        if (c.szFail) {
            fixture::LvmFault("dmsetup", c.szFail, 1);
        }
        EXPECT_EQ(c.ret, SnapshotOrigin_Resize(&resize));
        EXPECT_EQ(c.calls, DmCalls());
    }
    // 3 GiB is 6291456 sectors, and the last table read carries that length.
    EXPECT_EQ(6291456LL, SnapshotOriginSectorsGet("/dev/mapper/vol1-origin")) << "the new size took effect";
    EXPECT_EQ("reload vol1-origin 0 6291456 snapshot-origin /dev/mapper/vg1-volume_1", Tables().back());
    EXPECT_TRUE(fixture::SyslogHas("Update size of snapshot-origin of /dev/mapper/vg1-volume_1 fail"));
    EXPECT_TRUE(fixture::SyslogHas("failed to update size on /dev/mapper/vg1-volume_1"));
}

// Kinds 0 and 3 return 0 but sweep nothing. Kind 1 removing the nodes afterwards shows that those
// calls also left the marker unset. A sweep removes every *-origin node, keeps other mapped nodes
// and writes the marker. With the marker present, kind 2 skips the sweep. Removing the marker lets
// the module init sweep again. Nodes are removed without dmsetup.
TEST_F(SnapOrigin, StaleNodesSweptOncePerMarker)
{
    unlink(SNAPSHOT_ORIGIN_INIT_MARKER);
    Device("/dev/mapper/vol1-origin", kGiB);
    Device("/dev/mapper/vol7-origin", kGiB);
    EXPECT_EQ(0, SnapshotOrigin_Init(0));
    EXPECT_EQ(0, SnapshotOrigin_Init(3));
    EXPECT_TRUE(fixture::Exists("/dev/mapper/vol1-origin")) << "kinds other than 1 and 2 sweep nothing";
    EXPECT_EQ(0, SnapshotOrigin_Init(1));
    EXPECT_FALSE(fixture::Exists("/dev/mapper/vol1-origin"));
    EXPECT_FALSE(fixture::Exists("/dev/mapper/vol7-origin"));
    EXPECT_TRUE(fixture::Exists("/dev/mapper/vg1-volume_1")) << "other mapped devices stay";
    EXPECT_TRUE(fixture::Exists(SNAPSHOT_ORIGIN_INIT_MARKER));

    Device("/dev/mapper/vol3-origin", kGiB);
    EXPECT_EQ(0, SnapshotOrigin_Init(2));
    EXPECT_TRUE(fixture::Exists("/dev/mapper/vol3-origin")) << "swept once per boot";
    unlink(SNAPSHOT_ORIGIN_INIT_MARKER);
    EXPECT_EQ(0, SnapshotOriginModuleInit());
    EXPECT_FALSE(fixture::Exists("/dev/mapper/vol3-origin"));
    EXPECT_TRUE(DmCalls().empty());
}

// Among these four types, only a volume matches. A null argument matches nothing, and Status
// reports the layer as alive.
TEST_F(SnapOrigin, SlotsWithoutWork)
{
    for (int nType : {SPACE_TYPE_VOLUME, SPACE_TYPE_ISCSI, SPACE_TYPE_POOL, SPACE_TYPE_SSD_CACHE}) {
        VSPACE_MATCH_ARG match{nType, nullptr, VSPACE_ACTION_CREATE, 1};
        EXPECT_EQ(nType == SPACE_TYPE_VOLUME ? 1 : 0, SnapshotOrigin_Match(&match)) << nType;
    }
    EXPECT_EQ(0, SnapshotOrigin_Match(nullptr));
    int blAlive = 0;
    EXPECT_EQ(0, SnapshotOrigin_Status(nullptr, &blAlive));
    EXPECT_EQ(1, blAlive);
    void *pFound = &blAlive;
    EXPECT_EQ(0, SnapshotOrigin_ConfSearch(nullptr, &pFound));
    EXPECT_EQ(nullptr, SnapshotOrigin_ConfGet());
    SnapshotOrigin_ConfFree(nullptr);
    EXPECT_EQ(-1, QORVSpaceSnapshotOriginNoop());
    EXPECT_EQ(-1, QORVSpaceSnapshotOriginCreate(nullptr));
    EXPECT_EQ(-1, QORVSpaceSnapshotOriginDelete(nullptr));

    // Support is 1 only when the defaults say supportsnapshot=yes and the device config says
    // enable_snapshot_origin=yes. Absent keys count as no.
    struct Case {
        const char *szSupport;
        const char *szEnable;
        int expected;
    } cases[] = {{"yes", "yes", 1}, {"yes", "no", 0}, {"no", "yes", 0}, {nullptr, nullptr, 0}};
    for (const Case &c : cases) {
        // Both files are emptied first, so the keys of one case do not reach the next.
        fixture::WriteKeyValues("/etc.defaults/qorvinfo.conf", {});
        fixture::WriteKeyValues("/etc/qorvinfo.conf", {});
        if (c.szSupport) {
            fixture::WriteKeyValues("/etc.defaults/qorvinfo.conf", {{"supportsnapshot", c.szSupport}});
            fixture::WriteKeyValues("/etc/qorvinfo.conf", {{"enable_snapshot_origin", c.szEnable}});
        }
        EXPECT_EQ(c.expected, SnapshotOrigin_Support());
    }
}

namespace
{

class SnapOriginStack : public ::testing::Test
{
  protected:
    // Snapshot support is on and the setting is off. The space folders start empty, and there is
    // no layer file.
    void SetUp() override
    {
        ASSERT_TRUE(fixture::InSandbox());
        fixture::Appliance appliance = fixture::StorageAppliance();
        appliance.defaultsInfo["supportsnapshot"] = "yes";
        appliance.info["enable_snapshot_origin"] = "no";
        fixture::LayOut(appliance);
        fixture::LayOutLvm({});
        unlink("/run/fake/dmsetup_tables");
        fixture::MakeDirs("/etc/space");
        fixture::RemoveTree("/tmp/space");
        fixture::MakeDirs("/tmp/space");
        unlink(VSPACE_LAYER_FILE);
        // The init marker is written so that no sweep of origin nodes runs during these tests.
        fixture::WriteFile(SNAPSHOT_ORIGIN_INIT_MARKER, "");
    }
};

// Reads one key of the device config, with "" when the key is absent.
std::string Info(const char *szKey)
{
    char szValue[64] = {};
    QLIBCFileGetKeyValue("/etc/qorvinfo.conf", szKey, szValue, sizeof(szValue), 0);
    return szValue;
}

// A map entry for /dev/mdN whose single member is that same path.
fixture::MapSpace MdVolume(int md, const std::string &reference)
{
    std::string path = "/dev/md" + std::to_string(md);
    return {path, reference, {{path}}, {}, {}};
}

// Two RAID5 arrays, md2 and md3, are made with their UUIDs cleared, and the map places /volume1 on
// md2 and /volume2 on md3.
void TwoVolumes()
{
    for (auto [md, part] : {std::pair{2, 3}, std::pair{3, 4}}) {
        fixture::RaidArray array = fixture::HealthyRaid5(md, part);
        array.uuid.clear();
        fixture::AddRaid(array);
    }
    fixture::WriteSpaceMap({MdVolume(2, "/volume1"), MdVolume(3, "/volume2")});
}

} // namespace

// The 64 GiB disk is 2^36 / 512 = 134217728 sectors. Create writes a layer line keyed by the
// device, records the origin and makes it the top device. Delete removes the node, clears the
// record and empties the layer file.
TEST_F(SnapOriginStack, OneVolumeThroughTheLayerStack)
{
    fixture::WriteKeyValues("/etc/qorvinfo.conf", {{"enable_snapshot_origin", "yes"}});
    fixture::Disk disk = fixture::HealthyDisk("sdc");
    disk.sizeBytes = 64 * kGiB;
    fixture::AddDisk(disk);
    SPACE_INFO space = Space("/dev/sdc", "/volume1");
    ASSERT_EQ(0, QORVSpaceSnapshotOriginCreate(&space));
    EXPECT_EQ("/dev/sdc=\"SPACE:/dev/sdc,SNAPSHOT_ORG:/dev/mapper/vol1-origin,REFERENCE:/volume1\"\n",
              fixture::ReadFile(VSPACE_LAYER_FILE));
    EXPECT_STREQ("/dev/mapper/vol1-origin", space.szSnapOrigin);
    EXPECT_STREQ("/dev/mapper/vol1-origin", space.szTopDevice);
    EXPECT_EQ((std::vector<std::string>{"create vol1-origin 0 134217728 snapshot-origin /dev/sdc"}), Tables());

    ASSERT_EQ(0, QORVSpaceSnapshotOriginDelete(&space));
    EXPECT_FALSE(fixture::Exists("/dev/mapper/vol1-origin"));
    EXPECT_STREQ("", space.szSnapOrigin);
    EXPECT_EQ("", fixture::ReadFile(VSPACE_LAYER_FILE));
    EXPECT_EQ((Calls{{"create", "vol1-origin"}, {"remove", "vol1-origin"}}), DmCalls());
}

TEST_F(SnapOriginStack, EnableAllKeepsTheSettingWhenOneVolumeGotItsOrigin)
{
    TwoVolumes();
    // The fault is armed against vol2-origin only, so /volume1 gets its origin and /volume2 fails.
    fixture::LvmFault("dmsetup", "vol2-origin", 1);
    // One success is enough for 0 to be returned and for the setting to stay "yes".
    EXPECT_EQ(0, QORVSpaceSnapshotOriginEnableAll());
    EXPECT_EQ("yes", Info("enable_snapshot_origin"));
    EXPECT_TRUE(fixture::Exists("/dev/mapper/vol1-origin"));
    EXPECT_FALSE(fixture::Exists("/dev/mapper/vol2-origin"));
    EXPECT_TRUE(fixture::SyslogHas("failed to create snapshot-origin on [/volume2]"));
    EXPECT_NE(std::string::npos, fixture::ReadFile(VSPACE_LAYER_FILE).find("SNAPSHOT_ORG:/dev/mapper/vol1-origin"));

    // Deleting goes on past a volume that fails and leaves the setting.
    ResetDm();
    fixture::LvmFault("dmsetup", "vol1-origin", 1);
    // DeleteAll returns 0 even though removing /volume1's origin fails. The node stays and the
    // setting is not changed.
    EXPECT_EQ(0, QORVSpaceSnapshotOriginDeleteAll());
    EXPECT_TRUE(fixture::Exists("/dev/mapper/vol1-origin"));
    EXPECT_TRUE(fixture::SyslogHas("failed to delete snapshot_origin on [/volume1]"));
    EXPECT_EQ("yes", Info("enable_snapshot_origin"));
}

// When every creation fails, both volumes are still tried, the call returns -1, and the setting
// goes back to "no".
TEST_F(SnapOriginStack, EnableAllWithEveryVolumeFailingSwitchesBackOff)
{
    TwoVolumes();
    fixture::LvmFault("dmsetup", "create", 1);
    EXPECT_EQ(-1, QORVSpaceSnapshotOriginEnableAll());
    EXPECT_EQ("no", Info("enable_snapshot_origin"));
    EXPECT_EQ((Calls{{"create", "vol1-origin"}, {"create", "vol2-origin"}}), DmCalls());
}

// With no volumes, enabling still turns the setting on, and neither call runs dmsetup.
TEST_F(SnapOriginStack, EnableAllWithoutVolumes)
{
    EXPECT_EQ(0, QORVSpaceSnapshotOriginEnableAll());
    EXPECT_EQ("yes", Info("enable_snapshot_origin"));
    EXPECT_EQ(0, QORVSpaceSnapshotOriginDeleteAll());
    EXPECT_TRUE(DmCalls().empty());
}
