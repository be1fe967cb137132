// The analysis before a patch run, on a laid-out unit: the patch folder,
// the system partition (the RAID array "/dev/md0"), real data volumes and,
// for a network installation, the system disk's root partition.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "updater.h"
#include "updater_checks.h"
#include "version.h"

namespace
{

// The exact line the update message file must hold when the patch payload does not fit the system
// partition.
const char *kSystemVolumeFull = "extramsg=\"System volume is insufficient to extract upgrade patch, please backup all "
                                "files and restore to factory default.\"\n";

// A RAID model whose system partition of 128 MiB holds the default patch's
// 100 MiB payload, with a 16 MiB data volume.
struct AnalyzedUnit {
    fixture::Appliance system;
    fixture::Patch patch;
    std::vector<fixture::Volume> volumes = {{"/volume1", 16}};
    // Setting supportraid in the defaults makes the unit a RAID model, whose system partition is
    // md0.
    AnalyzedUnit() { system.defaultsInfo["supportraid"] = "yes"; }
};

void LayOutSystem(const AnalyzedUnit &unit)
{
    fixture::LayOut(unit.system);
    // md0 is 128 MiB, that is 128 << 20 = 134217728 bytes.
    fixture::AddPartition("md0", 128ULL << 20);
    // The message and log files are removed, so an empty message afterwards means this run wrote
    // no sentence.
    unlink(SZF_UPDATE_MESSAGE);
    unlink(SZF_UPDATE_LOG);
}

// The patch folder of the run, as main leaves it after changing into it.
void PlacePatch(const fixture::Patch &patch)
{
    fixture::LayOutPatch(patch);
    (void)snprintf(gszUpdaterPath, sizeof(gszUpdaterPath), "%s", patch.folder.c_str());
}

void LayOutAnalyzedUnit(const AnalyzedUnit &unit)
{
    LayOutSystem(unit);
    fixture::LayOutVolumes(unit.volumes);
    PlacePatch(unit.patch);
}

void Unmount(const std::vector<fixture::Volume> &volumes)
{
    // Volumes are unmounted last mounted first, so a mount lying on an earlier one is released
    // before it.
    for (auto it = volumes.rbegin(); it != volumes.rend(); ++it) {
        ASSERT_EQ(fixture::Run({"umount", it->path}).exitCode, 0) << it->path;
    }
}

bool RootMounted()
{
    std::istringstream lines(fixture::ReadFile("/proc/mounts"));
    std::string line;
    while (std::getline(lines, line)) {
        // The mount point is matched between spaces, as a whole field of a /proc/mounts line, so a
        // longer path that starts with it does not count.
        if (line.find(" " UPDT_ROOT_MOUNT " ") != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(Analyze, APatchThatFitsPassesAndFillsTheRecord)
{
    AnalyzedUnit unit;
    unit.patch.version["extractsize"] = "12345";
    unit.patch.version["packageextractsize"] = "678";
    LayOutAnalyzedUnit(unit);

    PatchVersionInfo patch;
    // Mode 0 is an ordinary run; the network-installation tests below pass 1.
    ASSERT_EQ(UPDTAnalyze(0, &patch), 0);
    EXPECT_STREQ(patch.szUnique, unit.system.unique.c_str());
    EXPECT_EQ(patch.version, 402);
    EXPECT_EQ(patch.build, 2636);
    EXPECT_EQ(patch.extractsize, 12345);
    EXPECT_EQ(patch.packageextractsize, 678);
    EXPECT_EQ(Message(), "") << "a passing analysis leaves no sentence";
    EXPECT_NE(fixture::ReadFile(SZF_UPDATE_LOG).find("\tUpgrade from version 4.1.0.2600 to version 4.2.0.2636\n"),
              std::string::npos);
    EXPECT_TRUE(fixture::SyslogHas("CheckPackageSize, err=0"));
    // The ordinary run leaves the root mount point unmounted.
    EXPECT_FALSE(RootMounted());
}

TEST(Analyze, EachFailureGivesItsCodeAndSentence)
{
    const char *k22 = "extramsg=\"Please upgrade to KXM 2.2 first.\"\n";
    const char *k40 = "extramsg=\"Please upgrade to KXM 4.0 first.\"\n";
    // 8192 KiB of packages need twice that, 16384 KiB, which is 16 MiB and is reported rounded up
    // as 17.00 MB.
    const char *kPackages = "extramsg=\"Insufficient capacity for update. Please make sure the volume has at least "
                            "17.00 MB available.\"\n";
    // Each row changes one thing in a fresh unit and gives the code and message expected. Only the
    // failed version gates and space checks write a sentence.
    struct {
        const char *what;
        std::function<void(AnalyzedUnit &)> change;
        int code;
        const char *message;
    } cases[] = {
        {"empty patch VERSION", [](AnalyzedUnit &u) { u.patch.version.clear(); }, 7, ""},
        {"patch without unique", [](AnalyzedUnit &u) { u.patch.version.erase("unique"); }, 9, ""},
        {"patch without build number", [](AnalyzedUnit &u) { u.patch.version.erase("buildnumber"); }, 7, ""},
        {"payload too large", [](AnalyzedUnit &u) { u.patch.version["extractsize"] = "120833"; }, 16,
         kSystemVolumeFull},
        {"installed system without unique", [](AnalyzedUnit &u) { u.system.unique = ""; }, 8, ""},
        {"installed system with build 0", [](AnalyzedUnit &u) { u.system.buildnumber = "0"; }, 6, ""},
        {"installed 2.0",
         [](AnalyzedUnit &u) {
             u.system.majorversion = "2";
             u.system.minorversion = "0";
         },
         20, k22},
        {"installed 3.1", [](AnalyzedUnit &u) { u.system.majorversion = "3"; }, 20, k40},
        {"same build", [](AnalyzedUnit &u) { u.patch.version["buildnumber"] = u.system.buildnumber; }, 10, ""},
        {"patch major 1", [](AnalyzedUnit &u) { u.patch.version["majorversion"] = "1"; }, 13, ""},
        {"another model", [](AnalyzedUnit &u) { u.patch.version["unique"] = "qorv_88f6282_ds411"; }, 12, ""},
        {"packages do not fit", [](AnalyzedUnit &u) { u.patch.version["packageextractsize"] = "8192"; }, 16, kPackages},
    };
    // Volumes are laid out once for all cases; each case lays out only the system and the patch
    // again.
    fixture::LayOutVolumes(AnalyzedUnit().volumes);
    for (const auto &c : cases) {
        AnalyzedUnit unit;
        c.change(unit);
        LayOutSystem(unit);
        if (unit.system.unique.empty()) {
            fixture::WriteKeyValues("/etc.defaults/qorvinfo.conf", unit.system.defaultsInfo);
        }
        // The patch folder is removed first so that nothing of the previous case's patch remains.
        fixture::RemoveTree(unit.patch.folder);
        PlacePatch(unit.patch);

        PatchVersionInfo patch;
        EXPECT_EQ(UPDTAnalyze(0, &patch), c.code) << c.what;
        EXPECT_EQ(Message(), c.message) << c.what;
    }
    // These lines show the two compared model identifiers and the volumes found by the package
    // check.
    EXPECT_TRUE(fixture::SyslogHas("Org Unique = [qorv_88f6281_ds211], New Unique=[qorv_88f6282_ds411]"));
    EXPECT_TRUE(fixture::SyslogHas("[CheckPackageSize] Find [1] internal volume, external volume count= [0]"));
    EXPECT_TRUE(fixture::SyslogHas("CheckPackageSize, err=-1"));
    EXPECT_FALSE(RootMounted());
}

TEST(Analyze, ModelIdentifiersAreComparedOverTheir32FirstCharacters)
{
    AnalyzedUnit unit;
    // The two identifiers differ only in the 33rd character, so they pass as the same model. The
    // second patch differs at the 32nd character and gives code 12.
    unit.system.unique = std::string(32, 'q') + "A";
    unit.patch.version["unique"] = std::string(32, 'q') + "B";
    LayOutAnalyzedUnit(unit);
    PatchVersionInfo patch;
    EXPECT_EQ(UPDTAnalyze(0, &patch), 0);

    unit.patch.version["unique"] = std::string(31, 'q') + "B";
    // Only the patch is laid out again; the system and volumes from the first run stay.
    fixture::LayOutPatch(unit.patch);
    EXPECT_EQ(UPDTAnalyze(0, &patch), 12);
}

TEST(Analyze, PackagesNeedTwiceTheirSizeOnAnInternalVolume)
{
    // 8192 KiB of packages need 16384 KiB: more than a 16 MiB volume has.
    struct {
        const char *what;
        std::vector<fixture::Volume> volumes;
        int code;
        const char *line;
    } cases[] = {
        {"only external volumes", {{"/volumeUSB1/usbshare", 1}, {"/volumeSATA1/satashare", 1}}, 0, nullptr},
        {"no volume", {}, 0, nullptr},
        {"the second internal volume has room", {{"/volume1", 1}, {"/volume2", 32}}, 0, nullptr},
        {"an external volume with room does not count",
         {{"/volume1", 1}, {"/volumeUSB1/usbshare", 64}},
         16,
         "[CheckPackageSize] Find [2] internal volume, external volume count= [1]"},
        {"a read-only volume is not listed",
         {{"/volume1", 64, "tmpfs", true}, {"/volume2", 1}},
         16,
         "[CheckPackageSize] Find [1] internal volume, external volume count= [0]"},
        {"a volume of the second kind counts as external",
         {{"/volumeX1", 64}, {"/volume2", 1}},
         16,
         "[CheckPackageSize] Find [2] internal volume, external volume count= [1]"},
    };
    for (const auto &c : cases) {
        AnalyzedUnit unit;
        unit.patch.folder = "/tmp/upd@te";
        unit.patch.version["packageextractsize"] = "8192";
        unit.volumes = c.volumes;
        LayOutAnalyzedUnit(unit);
        PatchVersionInfo patch;
        EXPECT_EQ(UPDTAnalyze(0, &patch), c.code) << c.what;
        if (c.line) {
            EXPECT_TRUE(fixture::SyslogHas(c.line)) << c.what << ": no syslog line [" << c.line << "]";
        }
        // The volumes are unmounted so the next case mounts its own at the same paths.
        Unmount(c.volumes);
    }
}

TEST(Analyze, PackagesMustNeedLessThanTheFreeSpace)
{
    AnalyzedUnit unit;
    unit.patch.folder = "/tmp/upd@te";
    LayOutAnalyzedUnit(unit);
    long long freeKiB = 0;
    {
        // df reports free space in KiB, and the number is on the line after the avail header.
        fixture::RunResult df = fixture::Run({"df", "-k", "--output=avail", "/volume1"});
        ASSERT_EQ(df.exitCode, 0);
        freeKiB = std::stoll(df.out.substr(df.out.find('\n') + 1));
    }
    ASSERT_EQ(freeKiB % 2, 0) << "a tmpfs has whole pages free";
    struct {
        long long packageKiB;
        int code;
    } cases[] = {{freeKiB / 2 - 1, 0}, {freeKiB / 2, 16}};
    for (auto c : cases) {
        unit.patch.version["packageextractsize"] = std::to_string(c.packageKiB);
        fixture::LayOutPatch(unit.patch);
        // The message file is cleared before each run, so only the sentence of the failing run
        // remains.
        unlink(SZF_UPDATE_MESSAGE);
        PatchVersionInfo patch;
        EXPECT_EQ(UPDTAnalyze(0, &patch), c.code)
            << "packages of " << c.packageKiB << " KiB, " << freeKiB << " KiB free";
    }
    // The need in whole MiB, rounded up past it.
    EXPECT_EQ(Message(), "extramsg=\"Insufficient capacity for update. Please make sure the volume has at least " +
                             std::to_string(freeKiB / 1024 + 1) + ".00 MB available.\"\n");
}

TEST(Analyze, NetworkInstallationChecksTheSystemOnTheDisk)
{
    // The disk's build is compared with the patch's 2636: older or the same passes and newer gives
    // 10. A disk of major release 1 gives 13, and a disk without a file system gives 5 once the
    // mount fails.
    struct {
        const char *what;
        const char *diskBuild; // null: a disk without a file system
        const char *diskMajor;
        int code;
    } cases[] = {
        {"disk without a file system", nullptr, "4", 5}, {"older system on the disk", "2600", "4", 0},
        {"same build on the disk", "2636", "4", 0},      {"newer system on the disk", "2637", "4", 10},
        {"disk of major release 1", "2600", "1", 13},
    };
    AnalyzedUnit base;
    fixture::LayOutVolumes(base.volumes);
    for (const auto &c : cases) {
        AnalyzedUnit unit;
        // The running system of a network installation is the installer,
        // whose release is no gate.
        unit.system.majorversion = "2";
        unit.system.minorversion = "0";
        LayOutSystem(unit);
        if (c.diskBuild) {
            fixture::Appliance disk = unit.system;
            disk.majorversion = c.diskMajor;
            disk.buildnumber = c.diskBuild;
            // The image written over /dev/md0 carries the disk's release and is 128 MiB, the same
            // size as the partition.
            fixture::SystemDiskImage("/dev/md0", disk, 128);
        }
        PlacePatch(unit.patch);
        PatchVersionInfo patch;
        EXPECT_EQ(UPDTAnalyze(1, &patch), c.code) << c.what;
        // No case writes a sentence, and the root mount point is unmounted after every case,
        // whether it passed or failed.
        EXPECT_EQ(Message(), "") << c.what;
        EXPECT_FALSE(RootMounted()) << c.what << ": \"/tmpRoot\" left mounted";
    }
    EXPECT_TRUE(fixture::SyslogHas("fail to mount root partition at /tmpRoot"));
}

TEST(Analyze, NetworkInstallationOverADiskWithoutASystemPasses)
{
    AnalyzedUnit unit;
    LayOutAnalyzedUnit(unit);
    // An empty file system: nothing to read below "/tmpRoot".
    fixture::MakeExtImage("/dev/md0", "ext4", 128);
    PatchVersionInfo patch;
    EXPECT_EQ(UPDTAnalyze(1, &patch), 0);
    EXPECT_TRUE(fixture::SyslogHas("fail to read company in /tmpRoot/etc.defaults/qorvinfo.conf"));
    EXPECT_FALSE(RootMounted());
}
