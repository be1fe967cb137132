// The updater's normal run as a process, around the image steps: the patch
// folder, the analysis and its exit codes, the MTU of "eth0" for the run,
// system call 405 and the exit path, on a unit laid out for a successful
// run (tests/updater/patch_run_test.cpp follows the run through the images).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform.h"
#include "updater_checks.h"

namespace
{

// The updater is started from its copy in this folder, so its own folder is the patch folder.
const char *kPatchFolder = "/volume1/upd@te";

// A RAID unit of build 2600 with the standard flash, a 256 MiB data volume
// and a patch of a newer build in "/volume1/upd@te", next to which the
// updater runs.
struct UpdaterRunUnit {
    // The two references point into this unit's own run; copying is deleted because a copy's
    // references would still point at the original's run.
    fixture::RunUnit run = fixture::RunUnitFor(fixture::RunLayout::Standard);
    fixture::Appliance &system = run.system;
    fixture::Patch &patch = run.patch;
    UpdaterRunUnit() = default;
    UpdaterRunUnit(const UpdaterRunUnit &) = delete;
    UpdaterRunUnit &operator=(const UpdaterRunUnit &) = delete;
};

void LayOutUpdaterRunUnit(UpdaterRunUnit &unit)
{
    fixture::LayOutRunUnit(unit.run);
}

// Lets a temporary be laid out in one expression; inside, the named parameter is an lvalue, so
// this calls the reference overload, not itself.
void LayOutUpdaterRunUnit(UpdaterRunUnit &&unit)
{
    LayOutUpdaterRunUnit(unit);
}

// With no arguments the updater runs with no options; the vector is a copy, so inserting argv[0]
// leaves the caller's list as it was.
fixture::RunResult RunUpdater(std::vector<std::string> args = {})
{
    args.insert(args.begin(), std::string(kPatchFolder) + "/updater");
    return fixture::Run(args);
}

} // namespace

namespace
{

// Every way the analysis refuses a patch, each case a unit of its own (each
// lays out a whole unit, so they run side by side).
struct AnalysisCase {
    const char *name;
    int code;
    const char *extramsg; // expected "extramsg" sentence, or null
    // Edits the unit's description before it is laid out, so every case changes one value of an
    // otherwise standard unit.
    void (*change)(UpdaterRunUnit &);
};

// Gives googletest the case name for its messages in place of a byte dump of the struct.
void PrintTo(const AnalysisCase &c, std::ostream *os)
{
    *os << c.name;
}

class AnalysisFailure : public testing::TestWithParam<AnalysisCase>
{
};

} // namespace

TEST_P(AnalysisFailure, EndsWithItsCodeStageAAndNoRollback)
{
    const AnalysisCase &c = GetParam();
    UpdaterRunUnit unit;
    // The change must come before LayOutUpdaterRunUnit, which writes the unit's files from these
    // values.
    c.change(unit);
    LayOutUpdaterRunUnit(unit);
    // Clears the message file a previous run may have left, so the message checked below is this
    // run's.
    unlink("/tmp/update.message");
    auto r = RunUpdater();
    EXPECT_EQ(r.exitCode, c.code);
    // The progress file holds stage A and the negated code: code 16, for one, gives "A:-16".
    EXPECT_EQ(Progress(), "A:-" + std::to_string(c.code));
    if (c.extramsg) {
        EXPECT_NE(Message().find(c.extramsg), std::string::npos) << Message();
    } else {
        EXPECT_EQ(Message(), "");
    }
    EXPECT_TRUE(fixture::SyslogHas("fail to analyze, error = " + std::to_string(c.code)));
    EXPECT_NE(fixture::ReadFile("/var/log/qorvupdate.log")
                  .find("Failed to accomplish the update! (errno = " + std::to_string(c.code) + ")"),
              std::string::npos);
    // No saved b@ckup folder means the analysis stopped the run before any flash partition was
    // touched, so there is nothing to roll back.
    EXPECT_FALSE(fixture::Exists(std::string(kPatchFolder) + "/b@ckup")) << "no flash partition was saved";
}

// The installed system is build 2600, so a patch of 2600 is not newer (10); an extractsize of
// 1048576 KiB, 1 GiB, is more than the system partition holds.
INSTANTIATE_TEST_SUITE_P(
    UpdaterRun, AnalysisFailure,
    testing::Values(
        AnalysisCase{"PatchVersionWithoutBuildnumber", 7, nullptr,
                     [](UpdaterRunUnit &u) { u.patch.version.erase("buildnumber"); }},
        AnalysisCase{"PatchVersionWithoutUnique", 9, nullptr,
                     [](UpdaterRunUnit &u) { u.patch.version.erase("unique"); }},
        AnalysisCase{"InstalledSystemWithoutBuildnumber", 6, nullptr,
                     [](UpdaterRunUnit &u) { u.system.buildnumber = ""; }},
        AnalysisCase{"InstalledSystemWithoutUnique", 8, nullptr, [](UpdaterRunUnit &u) { u.system.unique = ""; }},
        AnalysisCase{"PatchBuildNotNewer", 10, nullptr,
                     [](UpdaterRunUnit &u) { u.patch.version["buildnumber"] = "2600"; }},
        AnalysisCase{"PatchForAnotherModel", 12, nullptr,
                     [](UpdaterRunUnit &u) { u.patch.version["unique"] = "qorv_88f6281_ds409"; }},
        AnalysisCase{"MajorVersionBelow2", 13, nullptr,
                     [](UpdaterRunUnit &u) { u.patch.version["majorversion"] = "1"; }},
        AnalysisCase{"PayloadLargerThanTheSystemPartition", 16,
                     "System volume is insufficient to extract upgrade patch, please backup all files and restore to "
                     "factory default.",
                     [](UpdaterRunUnit &u) { u.patch.version["extractsize"] = "1048576"; }},
        AnalysisCase{"PackagesLargerThanTheVolume", 16,
                     "Insufficient capacity for update. Please make sure the volume has at least",
                     [](UpdaterRunUnit &u) { u.patch.version["packageextractsize"] = "1048576"; }},
        AnalysisCase{"InstalledRelease2_0", 20, "Please upgrade to KXM 2.2 first.",
                     [](UpdaterRunUnit &u) {
                         // Release 2.0 is pointed to 2.2 first, while later releases below 4.0 are
                         // pointed to 4.0, as in CompareVersion's table.
                         u.system.majorversion = std::string("2");
                         u.system.minorversion = std::string("0");
                     }},
        AnalysisCase{"InstalledRelease3_1", 20, "Please upgrade to KXM 4.0 first.",
                     [](UpdaterRunUnit &u) {
                         u.system.majorversion = std::string("3");
                         u.system.minorversion = std::string("1");
                     }}),
    [](const testing::TestParamInfo<AnalysisCase> &info) { return std::string(info.param.name); });

TEST(UpdaterRun, ANetworkInstallationWhoseDiskCannotBeMountedGivesFive)
{
    UpdaterRunUnit unit;
    // Without an initrd the unit is a network installation, so the updater mounts the disk's root
    // partition itself.
    unit.system.initrd = false;
    LayOutUpdaterRunUnit(unit);
    fixture::AddPartition("md0", 64ULL << 20); // no file system on the root partition
    EXPECT_EQ(RunUpdater().exitCode, 5);
    EXPECT_EQ(Progress(), "A:-5");
}

TEST(UpdaterRun, AKernelWithoutTheMtdBufferCallIsNoFailure)
{
    LayOutUpdaterRunUnit(UpdaterRunUnit{});
    // With the emulator's syscall folder gone, call 405 fails with 38 (ENOSYS on Linux); the run
    // only logs it and still ends at "R:0".
    fixture::RemoveTree(std::string(PLAT_EMU_ROOT) + "/syscall");
    auto r = RunUpdater();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Progress(), "R:0");
    EXPECT_TRUE(fixture::SyslogHas("fail to malloc mtd driver buffer, error = 38"));
    EXPECT_EQ(Message(), "");
}

TEST(UpdaterRun, StartedWithoutASlashThePatchFolderIsUpdateOfTheVolume)
{
    UpdaterRunUnit unit;
    LayOutUpdaterRunUnit(unit);
    fixture::LayOutVolumes({{"/volume2", 64}});
    fixture::LayOutPatch({"/volume2/upd@te", unit.patch.version, {}});
    // argv[0] "updater" without a folder: the run changes into "-v"'s "upd@te".
    auto r = fixture::Run({"bash", "-c", "exec -a updater \"$0\" -v /volume2", fixture::UpdaterPath()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // /volume3 does not exist, so the chdir fails with errno 2 (ENOENT), and the run ends with
    // code 3 at stage A.
    auto missing = fixture::Run({"bash", "-c", "exec -a updater \"$0\" -v /volume3", fixture::UpdaterPath()});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_EQ(Progress(), "A:-3");
    EXPECT_TRUE(fixture::SyslogHas("fail to chdir, errno = 2"));
}

TEST(UpdaterRun, TheMtuOfEth0IsFifteenHundredForTheRunAndPutBackAtExit)
{
    UpdaterRunUnit unit;
    unit.system.info["eth0_mtu"] = "9000";
    LayOutUpdaterRunUnit(unit);
    fixture::CardLink("eth0", 1000);
    // The link and the saved setting both start at 9000; the run sets 1500 and afterwards puts
    // back the value read from the setting.
    fixture::SetLinkMtu("eth0", 9000);
    auto r = RunUpdater();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fixture::SyslogHas("Change MTU Value of eth0 to 1500."));
    EXPECT_TRUE(fixture::SyslogHas("Change MTU Value of eth0 to 9000."));
    EXPECT_EQ(fixture::LinkMtu("eth0"), 9000);
    EXPECT_NE(fixture::ReadFile("/etc/qorvinfo.conf").find("eth0_mtu=\"9000\""), std::string::npos);
}

TEST(UpdaterRun, AFailedMtuRestoreIsLoggedAndKeepsTheUsersSetting)
{
    UpdaterRunUnit unit;
    unit.system.info["eth0_mtu"] = "70000"; // more than the card takes
    LayOutUpdaterRunUnit(unit);
    fixture::CardLink("eth0", 1000);
    // The link is never raised to 70000, so the restore at exit fails, and the setting in
    // qorvinfo.conf is left as the user wrote it.
    auto r = RunUpdater();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fixture::SyslogHas("Change MTU Value of eth0 to 1500."));
    EXPECT_TRUE(fixture::SyslogHas("failed to change MTU Value of eth0 to 70000."));
    EXPECT_NE(fixture::ReadFile("/etc/qorvinfo.conf").find("eth0_mtu=\"70000\""), std::string::npos);
}

TEST(UpdaterRun, NoMtuChangeWhenTheSettingIs1500OrUnreadable)
{
    // "1500" equals the run's MTU, so there is nothing to change; "" leaves eth0_mtu out, so the
    // value cannot be read and only that failure is logged.
    for (const char *mtu : {"1500", ""}) {
        UpdaterRunUnit unit;
        if (*mtu) {
            unit.system.info["eth0_mtu"] = mtu;
        }
        LayOutUpdaterRunUnit(unit);
        EXPECT_EQ(RunUpdater().exitCode, 0);
        // Unmounts /volume1, so the second unit's layout starts with the volume unmounted.
        fixture::Run({"umount", "/volume1"});
    }
    EXPECT_FALSE(fixture::SyslogHas("Change MTU Value of eth0"));
    EXPECT_TRUE(fixture::SyslogHas("Failed to get MTU Value (eth0_mtu in /etc/qorvinfo.conf."));
}
