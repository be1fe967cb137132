// The HA layer over its recording library: whether HA runs (markers and
// settings), loading the library (absent, set-up failing then succeeding,
// a symbol missing) and the layer's slots.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_ha.h"
#include "qlib_err.h"
#include "qorv_ha.h"
#include "qorv_vspace.h"

namespace
{

using Calls = std::vector<std::string>;

// The fake library records this reference and device, as in "QORVHASpaceCreate /volume1 /dev/md2".
SPACE_INFO Volume()
{
    SPACE_INFO space{};
    snprintf(space.szPath, sizeof(space.szPath), "/dev/md2");
    snprintf(space.szDevice, sizeof(space.szDevice), "/dev/md2");
    snprintf(space.szReference, sizeof(space.szReference), "/volume1");
    space.nType = SPACE_TYPE_VOLUME;
    return space;
}

// support_ha goes into the defaults file and runha into the live settings. In the cases below, the
// settings alone turn HA on only when both are "yes".
void Settings(const char *szSupport, const char *szRun)
{
    fixture::WriteKeyValues("/etc.defaults/qorvinfo.conf", {{"support_ha", szSupport}});
    fixture::WriteKeyValues("/etc/qorvinfo.conf", {{"runha", szRun}});
}

class HaLayer : public ::testing::Test
{
  protected:
    // Every test starts with the library closed, both markers removed, both settings "yes" and the
    // fake library installed. The first close matters because the layer keeps the library open
    // between calls.
    void SetUp() override
    {
        ASSERT_TRUE(fixture::InSandbox());
        QORVHADlClose();
        unlink(HA_RUNNING_MARKER);
        unlink(HA_NOT_RUNNING_MARKER);
        Settings("yes", "yes");
        fixture::InstallHaLibrary();
    }
    void TearDown() override { QORVHADlClose(); }
};

} // namespace

TEST_F(HaLayer, RunningFromMarkersAndSettings)
{
    // kNone leaves the path absent, kLink makes a symlink to /tmp/elsewhere, and kDir makes a
    // folder.
    enum Marker { kNone, kFile, kLink, kDir };
    struct Case {
        const char *szName;
        Marker running;
        Marker notRunning;
        const char *szSupport;
        const char *szRun;
        int expected;
        bool notRunningAfter; // the not-running marker is a file afterwards
    } cases[] = {
        {"running marker", kFile, kNone, "no", "no", 1, false},
        {"running marker beats the not-running one", kFile, kFile, "no", "no", 1, true},
        {"not-running marker and settings off", kNone, kFile, "no", "no", 0, true},
        {"settings yes outrank a stale not-running marker", kNone, kFile, "yes", "yes", 1, false},
        {"settings yes", kNone, kNone, "yes", "yes", 1, false},
        {"supported but not switched on: cached", kNone, kNone, "yes", "no", 0, true},
        {"switched on but not supported: cached", kNone, kNone, "no", "yes", 0, true},
        {"a link is no running marker", kLink, kNone, "no", "no", 0, true},
        {"a folder is no running marker", kDir, kNone, "no", "no", 0, true},
        {"a link as not-running marker is replaced", kNone, kLink, "no", "no", 0, true},
    };
    // A running marker that is a regular file gives 1 and leaves the not-running marker alone.
    // Otherwise both settings "yes" give 1 and remove the not-running marker, and any other mix
    // gives 0 and leaves a regular-file not-running marker, written in place of a link if needed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        for (const char *szMarker : {HA_RUNNING_MARKER, HA_NOT_RUNNING_MARKER}) {
            // rmdir clears a folder and unlink clears a file or link left by the previous case;
            // the call that does not apply just fails.
            rmdir(szMarker);
            unlink(szMarker);
        }
        fixture::WriteFile("/tmp/elsewhere", "");
        auto place = [](const char *szPath, Marker m) {
            if (m == kFile) {
                fixture::WriteFile(szPath, "");
            } else if (m == kLink) {
                ASSERT_EQ(0, symlink("/tmp/elsewhere", szPath));
            } else if (m == kDir) {
                ASSERT_EQ(0, mkdir(szPath, 0755));
            }
        };
        place(HA_RUNNING_MARKER, c.running);
        place(HA_NOT_RUNNING_MARKER, c.notRunning);
        Settings(c.szSupport, c.szRun);
        EXPECT_EQ(c.expected, QORVHAIsRunning());
        EXPECT_EQ(c.expected, HA_Support());
        struct stat st;
        // lstat does not follow a link, so only a real regular file counts as the marker being a
        // file.
        bool isFile = lstat(HA_NOT_RUNNING_MARKER, &st) == 0 && S_ISREG(st.st_mode);
        EXPECT_EQ(c.notRunningAfter, isFile);
        EXPECT_EQ("", fixture::ReadFile("/tmp/elsewhere")) << "the link's target is left alone";
    }
}

TEST_F(HaLayer, CreateBuildsTheReplicaAndHandsUpItsDevice)
{
    SPACE_INFO space = Volume();
    VSPACE_OP_ARG arg{"/dev/md2", &space, nullptr};
    char szDev[VSPACE_DEV_SIZE] = {};
    // Create asks the library to build the replica for /volume1 on /dev/md2, then looks up its
    // device name and copies "/dev/drbd1" into the buffer.
    ASSERT_EQ(0, HA_Create(&arg, szDev, sizeof(szDev)));
    EXPECT_STREQ("/dev/drbd1", szDev);
    EXPECT_EQ((Calls{"HAEnvPathInit", "QORVHASpaceCreate /volume1 /dev/md2", "QORVDrbdNameGet /volume1 128"}),
              fixture::HaCalls())
        << "the library is set up once and stays open";

    char szLoaded[VSPACE_DEV_SIZE] = {};
    // Load only looks up the name again and Delete removes the replica. No second HAEnvPathInit
    // appears in the list, so set-up ran once for all three calls.
    ASSERT_EQ(0, HA_Load(&arg, szLoaded, sizeof(szLoaded)));
    EXPECT_STREQ("/dev/drbd1", szLoaded);
    ASSERT_EQ(0, HA_Delete(&arg));
    EXPECT_EQ((Calls{"HAEnvPathInit", "QORVHASpaceCreate /volume1 /dev/md2", "QORVDrbdNameGet /volume1 128",
                     "QORVDrbdNameGet /volume1 128", "QORVHASpaceDelete /volume1"}),
              fixture::HaCalls());
}

TEST_F(HaLayer, SlotFailures)
{
    SPACE_INFO space = Volume();
    VSPACE_OP_ARG arg{"/dev/md2", &space, nullptr};
    char szDev[VSPACE_DEV_SIZE] = {};
    // The code is cleared first, so ERR_BAD_PARAMETER afterwards must come from HA_Create.
    QLIBCErrSetCode(0);
    EXPECT_EQ(-1, HA_Create(nullptr, szDev, sizeof(szDev)));
    EXPECT_EQ(ERR_BAD_PARAMETER, QLIBCErrGet());
    VSPACE_OP_ARG noDev{nullptr, &space, nullptr};
    EXPECT_EQ(-1, HA_Load(&noDev, szDev, sizeof(szDev)));
    EXPECT_EQ(-1, HA_Create(&arg, nullptr, 0));
    EXPECT_EQ(-1, HA_Delete(nullptr));
    EXPECT_TRUE(fixture::HaCalls().empty());

    // HaFail makes the named library function fail until HaHeal, and each failed step logs a
    // message naming the device.
    fixture::HaFail("QORVHASpaceCreate");
    EXPECT_EQ(-1, HA_Create(&arg, szDev, sizeof(szDev)));
    EXPECT_TRUE(fixture::SyslogHas("failed to create drbd /dev/md2"));
    fixture::HaHeal();
    // Create and Load both end with the name lookup, so its failure fails both.
    fixture::HaFail("QORVDrbdNameGet");
    EXPECT_EQ(-1, HA_Create(&arg, szDev, sizeof(szDev)));
    EXPECT_EQ(-1, HA_Load(&arg, szDev, sizeof(szDev)));
    EXPECT_TRUE(fixture::SyslogHas("failed to get drbd dev name for /dev/md2"));
    fixture::HaHeal();
    fixture::HaFail("QORVHASpaceDelete");
    EXPECT_EQ(-1, HA_Delete(&arg)) << "a positive answer of the library is no success";
    EXPECT_TRUE(fixture::SyslogHas("failed to remove drbd /dev/md2"));

    // These slots give fixed answers here: UnLoad, Init and ConfSearch return 0, Status returns
    // -1, ConfGet returns null and ConfFree accepts null.
    EXPECT_EQ(0, HA_UnLoad(&arg));
    EXPECT_EQ(0, HA_UnLoad(nullptr));
    int blAlive = 0;
    EXPECT_EQ(-1, HA_Status(&arg, &blAlive));
    EXPECT_EQ(0, HA_Init(1));
    void *pFound = nullptr;
    EXPECT_EQ(0, HA_ConfSearch(&arg, &pFound));
    EXPECT_EQ(nullptr, HA_ConfGet());
    HA_ConfFree(nullptr);
}

TEST_F(HaLayer, MatchByType)
{
    for (int nType : {SPACE_TYPE_VOLUME, SPACE_TYPE_ISCSI, SPACE_TYPE_POOL, SPACE_TYPE_SSD_CACHE, SPACE_TYPE_UNUSED}) {
        VSPACE_MATCH_ARG match{nType, nullptr, VSPACE_ACTION_CREATE, 1};
        // Only volume and iSCSI spaces match; a pool, SSD cache or unused space gives 0, as does a
        // null argument.
        EXPECT_EQ(nType == SPACE_TYPE_VOLUME || nType == SPACE_TYPE_ISCSI ? 1 : 0, HA_Match(&match)) << nType;
    }
    EXPECT_EQ(0, HA_Match(nullptr));
}

TEST_F(HaLayer, WhenHaDoesNotRunNothingIsLoaded)
{
    Settings("no", "no");
    fixture::WriteFile(HA_NOT_RUNNING_MARKER, "");
    SPACE_INFO space = Volume();
    VSPACE_OP_ARG arg{"/dev/md2", &space, nullptr};
    char szDev[VSPACE_DEV_SIZE] = {};
    EXPECT_EQ(-2, QORVHADlInit());
    EXPECT_EQ(-1, HA_Create(&arg, szDev, sizeof(szDev)));
    EXPECT_EQ(-1, HA_Load(&arg, szDev, sizeof(szDev)));
    EXPECT_EQ(-1, HA_Delete(&arg));
    EXPECT_EQ(0, HA_Support());
    EXPECT_EQ(0, HA_UnLoad(&arg));
    EXPECT_TRUE(fixture::HaCalls().empty());
    EXPECT_TRUE(fixture::SyslogHas("null function pointer."));
}

TEST_F(HaLayer, LibraryAbsentOrNotSetUp)
{
    SPACE_INFO space = Volume();
    void *pfn = &space;
    EXPECT_EQ(-1, QORVHADlGetFP("QORVHASpaceCreate", nullptr));

    fixture::RemoveHaLibrary();
    // With the library removed, the lookup returns -1, and QORVHASpaceCreateDl logs both the
    // dlopen failure and the lookup failure.
    EXPECT_EQ(-1, QORVHADlGetFP("QORVHASpaceCreate", &pfn));
    EXPECT_EQ(nullptr, pfn);
    EXPECT_EQ(-1, QORVHASpaceCreateDl(&space, "/dev/md2"));
    EXPECT_TRUE(fixture::SyslogHas("Failed to dlopen."));
    EXPECT_TRUE(fixture::SyslogHas("Failed to QORVHADlGetFP."));

    // A library whose set-up failed is not used; the next call sets it up.
    fixture::InstallHaLibrary();
    fixture::HaFail("HAEnvPathInit");
    EXPECT_EQ(-1, QORVHADlInit());
    EXPECT_EQ(-1, QORVHASpaceCreateDl(&space, "/dev/md2"));
    EXPECT_TRUE(fixture::SyslogHas("Failed to HAEnvPathInit."));
    // Each of the two calls retried HAEnvPathInit, and nothing else was called after it failed.
    EXPECT_EQ((Calls{"HAEnvPathInit", "HAEnvPathInit"}), fixture::HaCalls()) << "nothing else is called";
    fixture::HaHeal();
    EXPECT_EQ(1, QORVHASpaceCreateDl(&space, "/dev/md2")) << "the library's own result is handed back";
    EXPECT_EQ(1, QORVHASpaceCreateDl(&space, "/dev/md3"));
    // The healed call is the third set-up and it succeeds; the next create does not set up again.
    // The fake's answer of 1 comes back unchanged.
    EXPECT_EQ((Calls{"HAEnvPathInit", "HAEnvPathInit", "HAEnvPathInit", "QORVHASpaceCreate /volume1 /dev/md2",
                     "QORVHASpaceCreate /volume1 /dev/md3"}),
              fixture::HaCalls());
    EXPECT_EQ(0, QORVHADlGetFP("QORVHASpaceDelete", &pfn));
    EXPECT_NE(nullptr, pfn);
    // An unknown symbol in a loaded library returns 0 with pfn set to null, whereas an absent
    // library returns -1.
    EXPECT_EQ(0, QORVHADlGetFP("NoSuchSymbol", &pfn));
    EXPECT_EQ(nullptr, pfn);
}

TEST_F(HaLayer, MissingSymbol)
{
    // As the checks below show, this library lacks the delete function but has the ones Create
    // uses.
    fixture::InstallHaLibrary(false);
    SPACE_INFO space = Volume();
    VSPACE_OP_ARG arg{"/dev/md2", &space, nullptr};
    EXPECT_EQ(-1, QORVHASpaceDeleteDl(&space));
    EXPECT_EQ(-1, HA_Delete(&arg));
    EXPECT_TRUE(fixture::SyslogHas("null function pointer."));
    char szDev[VSPACE_DEV_SIZE] = {};
    EXPECT_EQ(0, HA_Create(&arg, szDev, sizeof(szDev))) << "the symbols it has still work";
}
