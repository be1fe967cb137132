// The updater's whole normal run as a process, on a simulated unit of each
// layout (standard and junior flash, boot partition): what a successful run
// puts in place, what every failure point leaves behind (its exit code,
// final progress line, log lines and message, the images untouched or put
// back, "b@ckup"), and what group ("-g") and "-r" runs leave out. Each case
// runs in a sandbox of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "patch_run_checks.h"
#include "platform.h"
#include "updater.h"
#include "updater_checks.h"

namespace
{

using fixture::RunLayout;
using fixture::RunUnit;
using runcheck::Before;
using runcheck::Device;
using runcheck::ExpectFiles;
using runcheck::ExpectNewImages;
using runcheck::ExpectOldImages;
using runcheck::ExpectStaged;
using runcheck::Files;
using runcheck::ImageOf;
using runcheck::Mounted;
using runcheck::Partitions;
using runcheck::Snapshot;

const std::string kUpdater = kPatch + "/updater";
const char *const kInstallFlag = "/proc/sys/kernel/qorv_install_flag";
const char *const kCompleted = "Congratulation!! The update has been completed!!";
const char *const kMigrations = "Original version number before upgrade: 2600, event: all";
const char *const kReboot = "Please reboot the system and upgrade immediately.";

enum class Images {
    Old,       // untouched, or put back byte for byte
    New,       // the patch's images in place
    Unchecked, // the case checks them itself
};

struct RunCase {
    const char *name = "";
    RunLayout layout = RunLayout::Standard;
    std::vector<std::string> options = {};
    std::function<void(RunUnit &)> describe = {}; // changes the unit before it is laid out
    std::function<void()> arm = {};               // after the lay-out, just before the run
    int code = 0;
    const char *progress = ""; // final progress line up to its second colon
    std::vector<std::string> logged = {};
    const char *extramsg = nullptr; // null: no message
    Images images = Images::Old;
    bool staged = false;     // payload decompressed, packages moved, patch files on the root partition
    bool migrated = false;   // the migrations ran
    bool completed = false;  // the completion lines were written
    bool backupLeft = false; // "b@ckup" of an earlier run is still in the patch folder
    std::function<void(const RunUnit &)> more = {};
    std::vector<std::string> argv = {}; // how the updater is started; empty: its path and the options
    std::function<void()> after = {};   // right after the run
};

void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

bool InUpdaterLog(const std::string &text)
{
    return fixture::ReadFile(SZF_UPDATE_LOG).find(text) != std::string::npos;
}

void RunAndCheck(const RunCase &c)
{
    RunUnit unit = fixture::RunUnitFor(c.layout);
    if (c.describe) {
        c.describe(unit);
    }
    fixture::LayOutRunUnit(unit);
    fixture::WriteFile(kPatch + "/b@ckup/mtd_zImage", "left by an earlier run");
    Before before = Snapshot(unit);
    if (c.arm) {
        c.arm();
    }

    std::vector<std::string> argv = c.argv;
    if (argv.empty()) {
        argv = {kUpdater};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
    }
    fixture::RunResult r = fixture::Run(argv);
    if (c.after) {
        c.after();
    }

    EXPECT_EQ(r.exitCode, c.code) << r.err;
    EXPECT_EQ(Progress(), c.progress);
    for (const std::string &line : c.logged) {
        EXPECT_TRUE(fixture::SyslogHas(line)) << "expected the log line: " << line;
    }
    std::string failure = "Failed to accomplish the update! (errno = " + std::to_string(c.code) + ")";
    EXPECT_EQ(InUpdaterLog(failure), c.code != 0) << failure;
    EXPECT_EQ(InUpdaterLog(kCompleted), c.completed) << kCompleted;
    EXPECT_EQ(fixture::SyslogHas(kCompleted), c.completed) << kCompleted;
    EXPECT_EQ(fixture::SyslogHas(kMigrations), c.migrated) << kMigrations;
    if (c.extramsg) {
        EXPECT_EQ(Message(), std::string("extramsg=\"") + c.extramsg + "\"\n");
    } else {
        EXPECT_EQ(Message(), "");
    }

    if (c.images == Images::Old) {
        ExpectOldImages(unit, before);
    } else if (c.images == Images::New) {
        bool keepManifest = !c.options.empty() && c.options[0] == "-r";
        ExpectNewImages(unit, before, keepManifest);
    }
    ExpectStaged(unit, c.staged);
    EXPECT_EQ(fixture::Exists(kPatch + "/b@ckup"), c.backupLeft)
        << (c.backupLeft ? "an early end should leave b@ckup" : "b@ckup should be removed");
    if (unit.layout == RunLayout::BootPartition) {
        EXPECT_FALSE(Mounted(kBootMount)) << "the boot partition stayed mounted";
        struct stat st;
        if (lstat(kInstallFlag, &st) == 0 && S_ISREG(st.st_mode)) {
            EXPECT_EQ(fixture::ReadFile(kInstallFlag).substr(0, 1), "0") << "the install flag stayed raised";
        }
    }
    if (c.more) {
        c.more(unit);
    }
}

// Faults and answers armed for a case.
std::function<void()> Fault(const std::string &dev, const std::string &op, std::vector<unsigned> nths)
{
    return [=] {
        for (unsigned nth : nths) {
            fixture::ArmFault(dev, op, nth, EIO);
        }
    };
}

// A write fault at the second chunk of rd.gz in each of its three attempts.
std::function<void()> RdWriteFault()
{
    return Fault("/dev/mtd2", "write", {2, 4, 6});
}

std::function<void()> Answer405(int allocation, int release)
{
    return [=] {
        fixture::RemoveTree(std::string(PLAT_EMU_ROOT) + "/syscall");
        fixture::SyscallAnswer(405, 1, allocation);
        fixture::SyscallAnswer(405, 0, release);
    };
}

void CorruptPayload()
{
    fixture::WriteFile(kPatch + "/hda1.tgz", "this is no xz archive");
}

void ForeignModel(RunUnit &unit)
{
    unit.patch.version["unique"] = "qorv_88f6281_ds409";
}

// A manifest whose zImage line has the CRC of other bytes.
void WrongZImageLine(RunUnit &unit)
{
    unit.manifest = fixture::ChecksumManifest(
        {{"zImage", fixture::FlashPattern("other", unit.images["zImage"].size())}, {"rd.bin", unit.images["rd.bin"]}});
}

void ExpectFlashWritten(const RunUnit &unit, std::vector<size_t> devices)
{
    std::vector<fixture::FlashPartition> parts = Partitions(unit);
    for (size_t i : devices) {
        std::string image = unit.images.at(ImageOf(parts[i].name));
        image.resize(static_cast<size_t>(parts[i].blocks) * unit.flash.eraseSize, '\xFF');
        EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(Device(i)), image), "") << Device(i) << " written";
    }
}

// A boot partition whose room is enough by the space check's count (the
// room the old images give back included) but holds no 600 KiB rd.bin
// beside the old one.
void NearlyFullBootPartition(RunUnit &unit)
{
    unit.images["rd.bin"] = fixture::FlashPattern("new rd.bin", 600 * 1024);
    unit.boot.freeKiB = 590;
}

// The saved copy of each flash partition, as the backup made it.
std::string SavedCopy(const RunUnit &unit, size_t i)
{
    return fixture::ReadFile(kPatch + "/b@ckup/mtd_" + Partitions(unit)[i].name);
}

// The device of the FIS directory: "/dev/mtd5" on a junior model.
std::string FisDevice()
{
    return fixture::Exists("/dev/mtd7") ? "/dev/mtd7" : "/dev/mtd5";
}

// Saves every flash partition into "b@ckup" as a run's backup does.
void SaveEveryPartition()
{
    std::vector<fixture::FlashPartition> parts = fixture::DefaultFlashPartitions(FisDevice() == "/dev/mtd5", 4096);
    for (size_t i = 0; i < parts.size(); ++i) {
        fixture::WriteFile(kPatch + "/b@ckup/mtd_" + parts[i].name, fixture::ReadFile(Device(i)));
    }
}

// The directory's partition erased, as a run cut off after its erase
// leaves it.
void EraseFisDirectory()
{
    std::string device = FisDevice();
    fixture::WriteFile(device, std::string(fixture::ReadFile(device).size(), '\xFF'));
}

// Nothing was written to the erased directory, and the directory was never
// read with a buffer of no bytes.
void ExpectNoDirectoryWritten(const RunUnit &)
{
    std::string device = fixture::ReadFile("/dev/mtd7");
    EXPECT_EQ(device.find_first_not_of('\xFF'), std::string::npos) << "the directory was written";
    EXPECT_FALSE(fixture::SyslogHas("QORVMTDGetPartitionInfo(")) << "the directory was read with no buffer";
}

class PatchRun : public testing::TestWithParam<RunCase>
{
};

TEST_P(PatchRun, EndsAsExpected)
{
    RunAndCheck(GetParam());
}

std::string CaseName(const testing::TestParamInfo<RunCase> &info)
{
    return info.param.name;
}

// A run that went on to its end: new images in place, payload staged,
// migrations run, completion lines written. Rows state the rest.
RunCase ToTheEnd(RunCase c)
{
    c.images = Images::New;
    c.staged = true;
    c.migrated = true;
    c.completed = true;
    return c;
}

// A run that went on to its end and exited with 0.
RunCase Succeeded(RunCase c)
{
    c.progress = "R:0";
    return ToTheEnd(std::move(c));
}

} // namespace

// A full run on each layout: new images written and verified, payload
// decompressed, packages moved, patch files kept on the root partition,
// migrations run, "b@ckup" removed.
INSTANTIATE_TEST_SUITE_P(
    Success, PatchRun,
    testing::Values(
        Succeeded({.name = "StandardFlash",
                   .logged = {"This is not junior, gszDevMtdPartition=[/dev/mtd7]", "UPDTDoPatch: Finish updating [FIS "
                                                                                    "Directory]"},
                   .more =
                       [](const RunUnit &) {
                           // The MTD driver buffer is taken by the run and given back at exit.
                           EXPECT_EQ(fixture::SyscallCalls(405), (std::vector<std::string>{"1 0 0", "0 0 0"}));
                       }}),
        Succeeded({.name = "JuniorFlash",
                   .layout = RunLayout::Junior,
                   .logged = {"This is junior, gszDevMtdPartition=[/dev/mtd5]"}}),
        Succeeded({.name = "BootPartition",
                   .layout = RunLayout::BootPartition,
                   .logged = {"Using KXM 4.0 Layout"},
                   .more =
                       [](const RunUnit &) {
                           EXPECT_EQ(fixture::ReadFile(kVolume + "/qorvb@ckup/zImage"),
                                     fixture::FlashPattern("old zImage", 20 * 1024));
                       }}),
        // Room for rd.bin only once the old one is gone: it is written in
        // its place, the copy in "qorvb@ckup" standing by.
        Succeeded({.name = "NearlyFullBootPartition",
                   .layout = RunLayout::BootPartition,
                   .describe = NearlyFullBootPartition,
                   .logged = {"no room beside /tmp/bootmnt/rd.bin: written in place"}}),
        // The link facts cannot be read when the MTU is set for the run: the
        // change fails but has written "eth0_mtu", so the exit path puts
        // the user's value back.
        Succeeded({.name = "MtuChangeThatFails",
                   .describe = [](RunUnit &u) { u.system.info["eth0_mtu"] = "9000"; },
                   .arm =
                       [] {
                           fixture::CardLink("eth0", 100);
                           fixture::ArmFault("/net/eth0", "ethtool", 1, EIO);
                       },
                   .logged = {"Can not get EthInfo", "Failed to ifconfig MTU Value(1500) of eth0",
                              "Change MTU Value of eth0 to 9000."},
                   .more =
                       [](const RunUnit &) {
                           EXPECT_NE(fixture::ReadFile("/etc/qorvinfo.conf").find("eth0_mtu=\"9000\""),
                                     std::string::npos)
                               << fixture::ReadFile("/etc/qorvinfo.conf");
                       }}),
        // The boot-loader script runs in the patch folder; how it ends is its own business.
        Succeeded({.name = "BootLoaderScriptThatFails",
                   .layout = RunLayout::Junior,
                   .describe = [](RunUnit &u) { u.patch.files["uboot_do_upd.sh"] = "pwd > /run/script-ran\nexit 3\n"; },
                   .more = [](const RunUnit &) { EXPECT_EQ(fixture::ReadFile("/run/script-ran"), kPatch + "\n"); }})),
    CaseName);

// Every failure point of the run, one at a time. An early end leaves the
// old images and "b@ckup" as they were; a failure at or after the image
// write takes the rollback path, which puts every flash partition back
// byte for byte (the boot partition has none: its images go back only when
// their installation or verification fails) and removes "b@ckup".
INSTANTIATE_TEST_SUITE_P(
    Failures, PatchRun,
    testing::Values(
        RunCase{.name = "StartFolderUnreadable",
                .arm = [] { fixture::MakeDirs("/run/nogo", 0); },
                .code = 1,
                .progress = "A:-1",
                .logged = {"fail to open current directory. errno=13, Permission denied"},
                .backupLeft = true,
                .more = [](const RunUnit &) { EXPECT_TRUE(fixture::SyscallCalls(405).empty()) << "no exit path"; },
                // Started from a folder it may not read, without the rights that pass over that.
                .argv = {"bash", "-c", "cd /run/nogo && exec setpriv --bounding-set=-all -- \"$0\"", kUpdater}},
        RunCase{.name = "PatchFolderMissing",
                .code = 3,
                .progress = "A:-3",
                .logged = {"fail to chdir, errno = 2, No such file or directory"},
                .backupLeft = true,
                .argv = {"bash", "-c", "exec -a /volume1/gone/updater \"$0\"", kUpdater}},
        RunCase{.name = "AnalysisFails",
                .describe = ForeignModel,
                .code = 12,
                .progress = "A:-12",
                .logged = {"fail to analyze, error = 12"},
                .backupLeft = true},
        RunCase{.name = "MtdBufferNotAllocated",
                .arm = Answer405(ENOMEM, 0),
                .code = 23,
                .progress = "A:-23",
                .logged = {"fail to malloc mtd driver buffer, error = 12, Cannot allocate memory"},
                .extramsg = kReboot,
                .backupLeft = true},
        // The release comes last, when everything else is done.
        ToTheEnd({.name = "MtdBufferNotReleased",
                  .arm = Answer405(0, EIO),
                  .code = 23,
                  .progress = "R:-23",
                  .logged = {"fail to malloc mtd driver buffer, error = 5, Input/output error"},
                  .extramsg = kReboot}),
        RunCase{.name = "BootLoaderScriptWithoutAShell",
                .layout = RunLayout::Junior,
                .describe = [](RunUnit &u) { u.patch.files["uboot_do_upd.sh"] = "touch /run/script-ran\n"; },
                .arm = [] { ASSERT_EQ(chmod("/bin/sh", 0644), 0); },
                .code = 19,
                .progress = "P:-19",
                .logged = {"Execute /bin/sh uboot_do_upd.sh Error", "fail to check if the uboot update is needed"},
                .backupLeft = true,
                .more = [](const RunUnit &) { EXPECT_FALSE(fixture::Exists("/run/script-ran")); }},
        RunCase{.name = "FisDirectoryUnreadable",
                .arm = Fault("/dev/mtd7", "read", {0}),
                .code = 18,
                .progress = "P:-18",
                .logged = {"fail to get partition info"},
                .backupLeft = true},
        // A run cut off after it erased the directory, the last partition it
        // writes, left the flash without one and its saved set in "b@ckup":
        // the saved directory goes back first, then the run is a normal one.
        Succeeded({.name = "EmptyFisDirectoryWithASavedSet",
                   .arm =
                       [] {
                           SaveEveryPartition();
                           EraseFisDirectory();
                       },
                   .logged = {"no entry in the FIS directory of /dev/mtd7",
                              "the FIS directory on [/dev/mtd7] is empty or unreadable: write back the one saved in "
                              "[/volume1/upd@te/b@ckup/mtd_FIS Directory]",
                              "the FIS directory on [/dev/mtd7] is written back", "number of partitions = [8]"}}),
        Succeeded({.name = "UnreadableFisDirectoryWithASavedSet",
                   .layout = RunLayout::Junior,
                   .arm =
                       [] {
                           SaveEveryPartition();
                           // No end mark up to the device's end: every read is short.
                           fixture::WriteFile("/dev/mtd5", std::string(fixture::ReadFile("/dev/mtd5").size(), 'x'));
                       },
                   .logged = {"the FIS directory on [/dev/mtd5] is written back"}}),
        // A directory the device cannot read is no lost one: it is never
        // erased for the saved one.
        RunCase{.name = "FisDirectoryUnreadableWithASavedSet",
                .arm =
                    [] {
                        SaveEveryPartition();
                        fixture::ArmFault("/dev/mtd7", "read", 0, EIO);
                    },
                .code = 18,
                .progress = "P:-18",
                .logged = {"fail to read [/dev/mtd7], errno = 5", "fail to get partition info"},
                .backupLeft = true},
        // Without a whole saved set the directory stays as it is: no saved
        // directory, or one whose set lacks a whole copy of a partition.
        RunCase{.name = "EmptyFisDirectoryWithoutASavedSet",
                .arm = [] { EraseFisDirectory(); },
                .code = 18,
                .progress = "P:-18",
                .logged = {"no entry in the FIS directory of /dev/mtd7", "fail to get partition info"},
                .images = Images::Unchecked,
                .backupLeft = true,
                .more = ExpectNoDirectoryWritten},
        RunCase{.name = "EmptyFisDirectoryWithASavedSetMissingAPartition",
                .arm =
                    [] {
                        SaveEveryPartition();
                        fixture::WriteFile(kPatch + "/b@ckup/mtd_rd.gz", "cut short");
                        EraseFisDirectory();
                    },
                .code = 18,
                .progress = "P:-18",
                .logged = {"no whole saved copy [/volume1/upd@te/b@ckup/mtd_rd.gz] of [rd.gz]",
                           "fail to get partition info"},
                .images = Images::Unchecked,
                .backupLeft = true,
                .more = ExpectNoDirectoryWritten},
        RunCase{.name = "ImagesLargerThanTheFlash",
                .layout = RunLayout::Junior,
                .describe = [](RunUnit &u) { u.images["zImage"] = fixture::FlashPattern("huge", 60 * 4096); },
                .code = 19,
                .progress = "P:-19",
                .logged = {"the binary size exceeds flash size limit", "fail to initialize patch info "},
                .backupLeft = true},
        RunCase{.name = "FlashBackupFails",
                .arm = Fault("/dev/mtd2", "read", {1}),
                .code = 15,
                .progress = "P:-15",
                .logged = {"fail to backup old patch info "},
                .backupLeft = true},
        RunCase{.name = "FlashWriteFails",
                .arm = RdWriteFault(),
                .code = 20,
                .progress = "P:-20",
                .logged = {"Try to Update [/dev/mtd2] 3 counts failed ...", "fail to patch new binaries!!"}},
        // rd.gz cannot be erased for its rollback: the others go back, and
        // "b@ckup" stays, holding the only copy of its old image.
        RunCase{.name = "RollbackThatFails",
                .arm =
                    [] {
                        RdWriteFault()();
                        fixture::ArmFault("/dev/mtd2", "erase", 4, EIO);
                    },
                .code = 20,
                .progress = "P:-20",
                .logged = {"fail to patch new binaries!!", "UPDTRollBack() fail",
                           "keep /volume1/upd@te/b@ckup: the rollback could not put every partition back from it"},
                .images = Images::Unchecked,
                .backupLeft = true,
                .more =
                    [](const RunUnit &u) {
                        for (size_t i = 0; i < Partitions(u).size(); ++i) {
                            std::string saved = SavedCopy(u, i);
                            EXPECT_EQ(saved.size(), fixture::ReadFile(Device(i)).size()) << Device(i);
                            if (i != 2) {
                                EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(Device(i)), saved), "")
                                    << Device(i) << " should be back";
                            }
                        }
                        EXPECT_NE(fixture::FirstDifference(fixture::ReadFile(Device(2)), SavedCopy(u, 2)), "")
                            << "rd.gz could not be put back";
                    }},
        RunCase{.name = "PayloadFailsAfterTheFlashWrite",
                .layout = RunLayout::Junior,
                .arm = CorruptPayload,
                .code = 26,
                .progress = "C:-26",
                .logged = {"UPDTDoPatch: Finish updating [FIS Directory]", "Fail to move/extract hda1 and packages!!"}},
        RunCase{.name = "BootPartitionMountedElsewhere",
                .layout = RunLayout::BootPartition,
                .arm =
                    [] {
                        fixture::MakeDirs("/run/other");
                        ASSERT_EQ(fixture::Run({"mount", "-o", "loop", "/dev/qorvboot2", "/run/other"}).exitCode, 0);
                    },
                .code = 21,
                .progress = "P:-21",
                .logged = {"fail to unlock boot partition"},
                .backupLeft = true,
                .after =
                    [] {
                        fixture::Run({"umount", "/run/other"});
                    }},
        RunCase{.name = "BootPatchWithoutZImage",
                .layout = RunLayout::BootPartition,
                .describe = [](RunUnit &u) { u.images.erase("zImage"); },
                .code = 19,
                .progress = "P:-19",
                .logged = {"Lake of zImage for upgrade", "fail to initialize patch info"},
                .backupLeft = true},
        RunCase{.name = "BootPartitionTooSmall",
                .layout = RunLayout::BootPartition,
                .describe = [](RunUnit &u) { u.images["rd.bin"] = fixture::FlashPattern("huge", 3 << 20); },
                .code = 16,
                .progress = "P:-16",
                .logged = {"not enough space.", "not enough size for upgrade"},
                .backupLeft = true},
        RunCase{.name = "BootBackupFails",
                .layout = RunLayout::BootPartition,
                .arm = [] { fixture::WriteFile(kVolume + "/qorvb@ckup", "not a folder"); },
                .code = 15,
                .progress = "P:-15",
                .logged = {"fail to create /volume1/qorvb@ckup.", "failed to backup images"},
                .backupLeft = true},
        // zImage goes in, then rd.bin has no manifest line: zImage goes back.
        RunCase{.name = "BootInstallFails",
                .layout = RunLayout::BootPartition,
                .describe =
                    [](RunUnit &u) {
                        u.manifest = fixture::ChecksumManifest({{"zImage", u.images["zImage"]}});
                    },
                .code = 20,
                .progress = "P:-20",
                .logged = {"Fail to get checksum. [rd.bin in checksum.qorv]", "failed to install images"},
                .backupLeft = true},
        RunCase{.name = "BootVerifyFails",
                .layout = RunLayout::BootPartition,
                .describe = WrongZImageLine,
                .code = 21,
                .progress = "P:-21",
                .logged = {"failed to verify images", "UPDTRollBack() fail"}},
        // The install flag is taken away while the partition is held: the
        // stale copy of "vendor" it points to is removed by the backup, as
        // the partition has none. The run goes on to its end and fails there.
        ToTheEnd({.name = "BootRelockFails",
                  .layout = RunLayout::BootPartition,
                  .describe =
                      [](RunUnit &u) {
                          u.boot.files.erase("vendor");
                          u.images["vendor"] = fixture::FlashPattern("new vendor", 2048);
                      },
                  .arm =
                      [] {
                          fixture::WriteFile(kVolume + "/qorvb@ckup/vendor", "0\n");
                          unlink(kInstallFlag);
                          ASSERT_EQ(symlink("/volume1/qorvb@ckup/vendor", kInstallFlag), 0);
                      },
                  .code = 21,
                  .progress = "R:-21",
                  .logged = {"failed to open /proc/sys/kernel/qorv_install_flag", "fail to lock boot partition",
                             "UPDTRollBack() fail"}}),
        // The boot partition has no rollback: the new images stay.
        RunCase{.name = "BootPayloadFails",
                .layout = RunLayout::BootPartition,
                .arm = CorruptPayload,
                .code = 26,
                .progress = "C:-26",
                .logged = {"Fail to move/extract hda1 and packages!!", "UPDTRollBack() fail"},
                .images = Images::New}),
    CaseName);

// "-g" leaves out the analysis, the backups, the boot verification, the
// payload and the rollback, but runs the migrations unless the unit is a
// network installation; "-r" leaves out the analysis, the manifest
// rebuild, the verification and the payload, but backs up, writes, runs
// the migrations and rolls back.
INSTANTIATE_TEST_SUITE_P(
    Modes, PatchRun,
    testing::Values(RunCase{.name = "GroupUpdate",
                            .options = {"-g"},
                            .describe = ForeignModel,
                            .progress = "R:0",
                            .images = Images::New,
                            .migrated = true,
                            .completed = true,
                            .more =
                                [](const RunUnit &) {
                                    EXPECT_FALSE(fixture::SyslogHas("szCmd=[")) << "a group update saves no partitions";
                                }},
                    RunCase{.name = "GroupUpdateDoesNotRollBack",
                            .options = {"-g"},
                            .arm = RdWriteFault(),
                            .code = 20,
                            .progress = "P:-20",
                            .images = Images::Unchecked,
                            .more =
                                [](const RunUnit &u) {
                                    EXPECT_FALSE(fixture::SyslogHas("UPDTRollBack")) << "a group update rolled back";
                                    ExpectFlashWritten(u, {0, 1});
                                }},
                    RunCase{.name = "GroupUpdateOfANetworkInstallation",
                            .options = {"-g"},
                            .describe = [](RunUnit &u) { u.system.initrd = false; },
                            .progress = "R:0",
                            .images = Images::New,
                            .completed = true},
                    // Images that do not match the manifest stay: nothing verifies them.
                    RunCase{.name = "GroupUpdateOfTheBootPartition",
                            .layout = RunLayout::BootPartition,
                            .options = {"-g"},
                            .describe = WrongZImageLine,
                            .progress = "R:0",
                            .images = Images::New,
                            .migrated = true,
                            .completed = true,
                            .more = [](const RunUnit &) { EXPECT_FALSE(fixture::Exists(kVolume + "/qorvb@ckup")); }},
                    // A group update saves nothing: rd.bin, without room beside
                    // the old one, is not written in its place either.
                    RunCase{.name = "GroupUpdateOfANearlyFullBootPartition",
                            .layout = RunLayout::BootPartition,
                            .options = {"-g"},
                            .describe = NearlyFullBootPartition,
                            .code = 20,
                            .progress = "P:-20",
                            .logged = {"fail to install patch.", "failed to install images"},
                            .images = Images::Unchecked,
                            .backupLeft = true,
                            .more =
                                [](const RunUnit &u) {
                                    std::map<std::string, std::string> now = fixture::BootPartitionFiles();
                                    EXPECT_EQ(fixture::FirstDifference(now["rd.bin"], u.boot.files.at("rd.bin")), "")
                                        << "rd.bin should be the old one";
                                    EXPECT_FALSE(fixture::SyslogHas("written in place"));
                                }},
                    RunCase{
                        .name = "RUpdate",
                        .options = {"-r", "/volume1"},
                        .describe = ForeignModel,
                        .progress = "R:0",
                        .logged = {"szCmd=[/bin/rm -rf /volume1/upd@te/b@ckup; /bin/mkdir -p /volume1/upd@te/b@ckup]"},
                        .images = Images::New,
                        .migrated = true,
                        .completed = true},
                    RunCase{.name = "RUpdateRollsBack",
                            .layout = RunLayout::Junior,
                            .options = {"-r", "/volume1"},
                            .arm = Fault("/dev/mtd2", "write", {2, 4, 6}),
                            .code = 20,
                            .progress = "P:-20",
                            .logged = {"fail to patch new binaries!!"}},
                    // The partition keeps its manifest, which the new images do not match.
                    RunCase{.name = "RUpdateOfTheBootPartition",
                            .layout = RunLayout::BootPartition,
                            .options = {"-r", "/volume1"},
                            .progress = "R:0",
                            .images = Images::New,
                            .migrated = true,
                            .completed = true,
                            .more =
                                [](const RunUnit &) {
                                    EXPECT_EQ(fixture::ReadFile(kVolume + "/qorvb@ckup/rd.bin"),
                                              fixture::FlashPattern("old rd.bin", 30 * 1024));
                                }}),
    CaseName);
