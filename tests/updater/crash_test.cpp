// A patch run cut off at any moment, as a power cut cuts it, and the next
// run with the same patch and nothing cleaned up: on each layout (standard
// and junior flash, boot partition) the next run ends 0 with every flash
// partition or boot file the patch's, the payload staged whole and no
// temporary file left. The run is stopped under a tracer (fixture::
// RunStoppedAt) just before a chosen change to the flash, the boot
// partition, the saved images or the staged payload: at named points, and
// in a sweep over every such change of a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "patch_run_checks.h"
#include "updater_checks.h"

namespace
{

using fixture::Change;
using fixture::RunLayout;
using fixture::RunUnit;

// Where a patch run leaves what the unit boots or starts from.
std::vector<fixture::Watch> Watches()
{
    return {{"/dev/mtd"},
            {std::string(kBootMount) + "/"},
            {kPatch + "/b@ckup/"},
            {kVolume + "/qorvb@ckup"},
            {kVolume + "/QorvUpgrade"}};
}

std::string FisDevice(const RunUnit &unit)
{
    return unit.flash.junior ? "/dev/mtd5" : "/dev/mtd7";
}

bool Starts(const std::string &text, const std::string &head)
{
    return text.compare(0, head.size(), head) == 0;
}

// Temporary files ".<name>.<pid>.<n>" in a folder's listing.
std::vector<std::string> Temporaries(const runcheck::Files &files)
{
    std::vector<std::string> found;
    for (const auto &[name, data] : files) {
        if (!name.empty() && name[0] == '.') {
            found.push_back(name);
        }
    }
    return found;
}

runcheck::Files Listing(const std::string &folder)
{
    runcheck::Files files;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
        files[entry.path().filename().string()] = "";
    }
    return files;
}

// What the run after the stopped one must leave: the new system, whole.
// A sweep leaves out the patch files on the root partition, which no
// watched change touches, for the time their copy takes to read back.
void ExpectNewSystem(const RunUnit &unit, const runcheck::Before &before, const std::string &what, bool sweep)
{
    SCOPED_TRACE(what);
    runcheck::ExpectNewImages(unit, before, false);
    if (sweep) {
        EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(kVolume + "/QorvUpgrade.tar"), unit.payloadTar), "")
            << "the payload should be decompressed on the volume";
        for (const auto &[name, data] : unit.packages) {
            EXPECT_EQ(fixture::ReadFile(kVolume + "/QorvUpgradePackages/" + name), data) << "package " << name;
        }
    } else {
        runcheck::ExpectStaged(unit, true);
    }
    EXPECT_FALSE(fixture::Exists(kPatch + "/b@ckup")) << "b@ckup should be removed";
    EXPECT_FALSE(runcheck::Mounted(kBootMount)) << "the boot partition stayed mounted";
    if (unit.layout == RunLayout::BootPartition) {
        EXPECT_EQ(Temporaries(fixture::BootPartitionFiles()), std::vector<std::string>{})
            << "temporary files left on the boot partition";
        EXPECT_EQ(Temporaries(Listing(kVolume + "/qorvb@ckup")), std::vector<std::string>{})
            << "temporary files left in qorvb@ckup";
    }
}

// Stops a run of the unit where stopHere says, runs the updater again and
// checks the unit ends on the new system. False when the run was not
// stopped (it reached its end first).
bool StopAndRunAgain(RunUnit &unit, const fixture::StopHere &stopHere, const std::string &what, bool sweep = false)
{
    runcheck::Before before = runcheck::Snapshot(unit);
    fixture::StoppedRun stopped = fixture::RunStoppedAt({unit.Updater()}, Watches(), stopHere);
    if (!stopped.stopped) {
        EXPECT_TRUE(sweep) << what << ": the run was never stopped";
        EXPECT_EQ(stopped.result.exitCode, 0) << what << ": " << stopped.result.err;
        return false;
    }
    const Change &at = stopped.stoppedAt;
    std::string where = what + " (stopped before the " + at.op + " of " + at.path + (at.to.empty() ? "" : " to ") +
                        at.to + ", after " + std::to_string(stopped.changes.size()) + " changes)";
    EXPECT_EQ(stopped.result.exitCode, 137) << where;
    fixture::RunResult again = fixture::Run({unit.Updater()});
    EXPECT_EQ(again.exitCode, 0) << where << ": " << again.err;
    ExpectNewSystem(unit, before, where, sweep);
    return true;
}

// Chosen points of a run, each a predicate on the change about to be made
// and those made before it.
struct StopCase {
    std::string name;
    RunLayout layout;
    std::function<fixture::StopHere(const RunUnit &)> point;
};

void PrintTo(const StopCase &c, std::ostream *os)
{
    *os << c.name;
}

// The first write to `device` that is no erase, right after its erase.
fixture::StopHere AfterErase(const std::string &device)
{
    return [device](const Change &c, const std::vector<Change> &before) {
        return c.path == device && !c.allFF && !before.empty() && before.back().path == device && before.back().allFF;
    };
}

// The nth change whose path starts with `head`.
fixture::StopHere NthOn(const std::string &head, unsigned nth, const std::string &op = "write")
{
    return [=](const Change &c, const std::vector<Change> &before) {
        auto on = [&](const Change &x) { return x.op == op && (Starts(x.path, head) || Starts(x.to, head)); };
        if (!on(c)) {
            return false;
        }
        unsigned seen = 0;
        for (const Change &b : before) {
            seen += on(b) ? 1 : 0;
        }
        return seen + 1 == nth;
    };
}

class StoppedRun : public testing::TestWithParam<StopCase>
{
};

TEST_P(StoppedRun, TheNextRunEndsOnTheNewSystem)
{
    const StopCase &c = GetParam();
    RunUnit unit = fixture::RunUnitFor(c.layout);
    unit.updaterLink = true;
    fixture::LayOutRunUnit(unit);
    StopAndRunAgain(unit, c.point(unit), c.name);
}

std::vector<StopCase> FlashCases(RunLayout layout, const std::string &prefix)
{
    auto named = [&](const char *what) { return prefix + what; };
    return {
        // The directory is the last partition written: erased, the flash
        // has no directory at all.
        {named("AfterTheFisDirectoryErase"), layout, [](const RunUnit &u) { return AfterErase(FisDevice(u)); }},
        {named("AfterTheZImageErase"), layout, [](const RunUnit &) { return AfterErase("/dev/mtd1"); }},
        {named("MidwayThroughTheRdBinWrite"), layout,
         [](const RunUnit &) {
             return [](const Change &c, const std::vector<Change> &before) {
                 return c.path == "/dev/mtd2" && !c.allFF && !before.empty() && before.back().path == "/dev/mtd2" &&
                        !before.back().allFF;
             };
         }},
        {named("DuringTheBackup"), layout, [](const RunUnit &) { return NthOn(kPatch + "/b@ckup/mtd_rd.gz", 1); }},
        {named("DuringPayloadStaging"), layout, [](const RunUnit &) { return NthOn(kVolume + "/QorvUpgrade.tar", 2); }},
        {named("BeforeThePackagesMove"), layout,
         [](const RunUnit &) { return NthOn(kVolume + "/QorvUpgradePackages", 1, "rename"); }},
    };
}

std::vector<StopCase> AllCases()
{
    std::vector<StopCase> cases = FlashCases(RunLayout::Standard, "Standard");
    for (const StopCase &c : FlashCases(RunLayout::Junior, "Junior")) {
        cases.push_back(c);
    }
    std::vector<StopCase> boot = {
        {"BootWithThePartitionMounted", RunLayout::BootPartition,
         [](const RunUnit &) { return NthOn(kVolume + "/qorvb@ckup/", 1); }},
        {"BootBetweenTheZImageTemporaryAndItsRename", RunLayout::BootPartition,
         [](const RunUnit &) { return NthOn(std::string(kBootMount) + "/.zImage.", 1, "rename"); }},
        {"BootBetweenTheRdBinTemporaryAndItsRename", RunLayout::BootPartition,
         [](const RunUnit &) { return NthOn(std::string(kBootMount) + "/.rd.bin.", 1, "rename"); }},
        {"BootBetweenTheManifestTemporaryAndItsRename", RunLayout::BootPartition,
         [](const RunUnit &) { return NthOn(std::string(kBootMount) + "/.checksum.qorv.", 1, "rename"); }},
        {"BootBeforeTheRdBinTemporaryIsWritten", RunLayout::BootPartition,
         [](const RunUnit &) { return NthOn(std::string(kBootMount) + "/.rd.bin.", 1); }},
        {"BootDuringPayloadStaging", RunLayout::BootPartition,
         [](const RunUnit &) { return NthOn(kVolume + "/QorvUpgrade.tar", 2); }},
    };
    cases.insert(cases.end(), boot.begin(), boot.end());
    return cases;
}

// A sweep over the changes of a run: the unit is laid out anew and the
// run stopped before its nth change. Of a row of like changes (the same
// operation on the same file, erasing or writing: the blocks of one erase,
// the chunks of one image, xz's output) the first and the last are taken,
// the ones between being the same point over again; every other change is
// taken. The changes of one layout are shared out among cases, which run
// side by side (the flash layouts have many more).
struct SweepCase {
    RunLayout layout;
    unsigned share;
    unsigned shares;
};

class StoppedAtEveryChange : public testing::TestWithParam<SweepCase>
{
};

// What a run left mounted goes, so the unit can be laid out again.
void TearDownUnit()
{
    for (const char *mountPoint : {kBootMount, "/tmpRoot", "/volume1"}) {
        while (runcheck::Mounted(mountPoint) && fixture::Run({"umount", mountPoint}).exitCode == 0) {
        }
    }
}

RunUnit SweptUnit(RunLayout layout)
{
    RunUnit unit = fixture::RunUnitFor(layout);
    unit.updaterLink = true;
    fixture::LayOutRunUnit(unit);
    return unit;
}

bool Like(const Change &a, const Change &b)
{
    return a.op == b.op && a.path == b.path && a.to == b.to && a.allFF == b.allFF;
}

// The numbers (1-based) of the changes a sweep stops at.
std::vector<unsigned> SweptChanges(const std::vector<Change> &changes)
{
    std::vector<unsigned> numbers;
    for (size_t i = 0; i < changes.size(); ++i) {
        bool first = i == 0 || !Like(changes[i - 1], changes[i]);
        bool last = i + 1 == changes.size() || !Like(changes[i], changes[i + 1]);
        if (first || last) {
            numbers.push_back(static_cast<unsigned>(i + 1));
        }
    }
    return numbers;
}

TEST_P(StoppedAtEveryChange, TheNextRunEndsOnTheNewSystem)
{
    const SweepCase &c = GetParam();
    // A whole run first, to list its changes.
    RunUnit unit = SweptUnit(c.layout);
    fixture::StoppedRun whole = fixture::RunStoppedAt({unit.Updater()}, Watches(), fixture::AtChange(0));
    ASSERT_EQ(whole.result.exitCode, 0) << whole.result.err;
    std::vector<unsigned> numbers = SweptChanges(whole.changes);
    ASSERT_GT(numbers.size(), 10u);
    TearDownUnit();
    for (size_t i = c.share; i < numbers.size(); i += c.shares) {
        unit = SweptUnit(c.layout);
        EXPECT_TRUE(StopAndRunAgain(unit, fixture::AtChange(numbers[i]), "change " + std::to_string(numbers[i]), true))
            << "change " << numbers[i] << " of " << whole.changes.size() << " was never reached";
        TearDownUnit();
        if (HasFatalFailure()) {
            break;
        }
    }
}

std::vector<SweepCase> Sweeps()
{
    std::vector<SweepCase> sweeps;
    for (auto [layout, shares] :
         {std::pair{RunLayout::Standard, 8u}, {RunLayout::Junior, 6u}, {RunLayout::BootPartition, 2u}}) {
        for (unsigned i = 0; i < shares; ++i) {
            sweeps.push_back({layout, i, shares});
        }
    }
    return sweeps;
}

std::string SweepName(const testing::TestParamInfo<SweepCase> &info)
{
    const char *layout = info.param.layout == RunLayout::Standard ? "Standard"
                         : info.param.layout == RunLayout::Junior ? "Junior"
                                                                  : "BootPartition";
    return std::string(layout) + "Share" + std::to_string(info.param.share + 1);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Crash, StoppedRun, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<StopCase> &info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Crash, StoppedAtEveryChange, testing::ValuesIn(Sweeps()), SweepName);
