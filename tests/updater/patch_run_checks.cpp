// Checks shared by the tests of whole patch runs.
#include "patch_run_checks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace runcheck
{

namespace
{

using fixture::RunLayout;
using fixture::RunUnit;

const std::string kPatch = "/volume1/upd@te";
const std::string kVolume = "/volume1";
const char *const kRootCheck = "/mnt/rootcheck";

} // namespace

// Partition i of the layout is the device /dev/mtd<i>.
std::string Device(size_t i)
{
    return "/dev/mtd" + std::to_string(i);
}

std::string ImageOf(const std::string &partition)
{
    // Partition name to image file name: RedBoot is filled from RedBoot.msys and rd.gz from
    // rd.bin. Any other partition uses its own name.
    return partition == "RedBoot" ? "RedBoot.msys" : partition == "rd.gz" ? "rd.bin" : partition;
}

std::vector<fixture::FlashPartition> Partitions(const RunUnit &unit)
{
    return fixture::DefaultFlashPartitions(unit.flash.junior, unit.flash.eraseSize);
}

// A boot-partition unit records only that partition's files. A flash unit records each partition's
// device content and flash offset, to compare after the run.
Before Snapshot(const RunUnit &unit)
{
    Before before;
    if (unit.layout == RunLayout::BootPartition) {
        before.boot = fixture::BootPartitionFiles();
        return before;
    }
    for (size_t i = 0; i < Partitions(unit).size(); ++i) {
        before.devices[Device(i)] = fixture::ReadFile(Device(i));
        before.offsets[Device(i)] = fixture::FlashOffset(Device(i));
    }
    return before;
}

bool Mounted(const std::string &mountPoint)
{
    // The mount point is searched with a space on each side, as it stands in the second field of
    // /proc/mounts, so "/tmpRoot" cannot match a longer path that starts with it.
    return fixture::ReadFile("/proc/mounts").find(" " + mountPoint + " ") != std::string::npos;
}

// The maps are sorted, so two equal name sets give equal space-joined lists. That one comparison
// reports any missing or extra file, while contents are compared only for names both sides hold.
void ExpectFiles(const Files &was, const Files &expected, const std::string &what)
{
    std::string names, expectedNames;
    for (const auto &[name, data] : was) {
        names += name + " ";
    }
    for (const auto &[name, data] : expected) {
        expectedNames += name + " ";
        auto it = was.find(name);
        if (it != was.end()) {
            EXPECT_EQ(fixture::FirstDifference(it->second, data), "") << what << ": " << name;
        }
    }
    EXPECT_EQ(names, expectedNames) << what;
}

// The partition's manifest after an installation: the patch manifest's
// lines of the images installed, in the order of the boot table.
std::string InstalledManifest(const RunUnit &unit)
{
    std::string text;
    // Names are taken in this order, so the text follows it whatever the manifest's own order.
    for (const char *name : {"zImage", "rd.bin", "vendor"}) {
        if (!unit.images.count(name)) {
            continue;
        }
        size_t pos = 0;
        while (pos < unit.manifest.size()) {
            size_t end = unit.manifest.find('\n', pos);
            // The line keeps its newline, so the joined text matches the file byte for byte.
            std::string line = unit.manifest.substr(pos, end - pos + 1);
            pos = end == std::string::npos ? unit.manifest.size() : end + 1;
            // Offset just after the second space, where the third field begins.
            size_t field3 = line.find(' ', line.find(' ') + 1) + 1;
            // The name is compared with its trailing space, so "zImage" does not match a longer
            // name that begins with it.
            if (line.compare(field3, strlen(name) + 1, std::string(name) + " ") == 0) {
                text += line;
            }
        }
    }
    return text;
}

void ExpectOldImages(const RunUnit &unit, const Before &before)
{
    if (unit.layout == RunLayout::BootPartition) {
        ExpectFiles(fixture::BootPartitionFiles(), before.boot, "the boot partition should hold its old images");
        return;
    }
    for (const auto &[dev, data] : before.devices) {
        EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(dev), data), "") << dev << " should hold its old content";
        EXPECT_EQ(fixture::FlashOffset(dev), before.offsets.at(dev)) << dev << " should be at its old place";
    }
}

void ExpectNewImages(const RunUnit &unit, const Before &before, bool keepManifest)
{
    if (unit.layout == RunLayout::BootPartition) {
        Files expected = before.boot;
        for (const auto &[name, data] : unit.images) {
            expected[name] = data;
        }
        // keepManifest expects checksum.qorv unchanged. Otherwise it must hold only the manifest
        // lines of the images installed.
        expected["checksum.qorv"] = keepManifest ? before.boot.at("checksum.qorv") : InstalledManifest(unit);
        ExpectFiles(fixture::BootPartitionFiles(), expected, "the boot partition should hold the new images");
        return;
    }
    std::vector<fixture::FlashPartition> parts = Partitions(unit);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string image = unit.images.at(ImageOf(parts[i].name));
        // The image is padded with 0xFF to the whole partition, as erased flash reads.
        image.resize(static_cast<size_t>(parts[i].blocks) * unit.flash.eraseSize, '\xFF');
        EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(Device(i)), image), "")
            << Device(i) << " should hold the new " << ImageOf(parts[i].name);
        EXPECT_EQ(fixture::FlashOffset(Device(i)), before.offsets.at(Device(i))) << Device(i);
    }
    // The directory on flash must match, record by record, the planned "FIS Directory" in the
    // patch folder.
    std::vector<fixture::FisRecord> now = fixture::ReadFis(unit.flash.junior ? "/dev/mtd5" : "/dev/mtd7");
    std::vector<fixture::FisRecord> planned = fixture::ReadFis(kPatch + "/FIS Directory");
    ASSERT_EQ(now.size(), planned.size());
    for (size_t i = 0; i < now.size(); ++i) {
        EXPECT_EQ(now[i].name, planned[i].name);
        EXPECT_EQ(now[i].flashBase, planned[i].flashBase) << now[i].name;
        EXPECT_EQ(now[i].size, planned[i].size) << now[i].name;
        EXPECT_EQ(now[i].dataLength, planned[i].dataLength) << now[i].name;
    }
}

// The patch files on the system disk's root partition, read through a
// mount of its own.
Files PatchFilesOnRoot(const RunUnit &unit)
{
    Files files;
    fixture::MakeDirs(kRootCheck);
    EXPECT_EQ(fixture::Run({"mount", unit.rootDevice, kRootCheck}).exitCode, 0);
    // Only files that exist are read, so an absent one is missing from the map. None at all gives
    // an empty map.
    for (const char *name : {"zImage", "rd.bin", "updater", "VERSION"}) {
        std::string path = std::string(kRootCheck) + "/.qorv/patch/" + name;
        if (fixture::Exists(path)) {
            files[name] = fixture::ReadFile(path);
        }
    }
    EXPECT_EQ(fixture::Run({"umount", kRootCheck}).exitCode, 0);
    return files;
}

void ExpectStaged(const RunUnit &unit, bool staged)
{
    Files patchFiles = PatchFilesOnRoot(unit);
    // Nothing staged means no payload or package folder on the volume, and the patch folder still
    // holds its archive and package. No patch files may be on the root partition.
    if (!staged) {
        EXPECT_FALSE(fixture::Exists(kVolume + "/QorvUpgrade.tar")) << "a payload was staged";
        EXPECT_FALSE(fixture::Exists(kVolume + "/QorvUpgrade.tar.gz")) << "a payload was staged";
        EXPECT_FALSE(fixture::Exists(kVolume + "/QorvUpgradePackages")) << "the packages were moved";
        EXPECT_TRUE(fixture::Exists(kPatch + "/hda1.tgz"));
        EXPECT_TRUE(fixture::Exists(kPatch + "/packages/app.spk"));
        EXPECT_TRUE(patchFiles.empty()) << "patch files were copied to the root partition";
        return;
    }
    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(kVolume + "/QorvUpgrade.tar"), unit.payloadTar), "")
        << "the payload should be decompressed on the volume";
    for (const auto &[name, data] : unit.packages) {
        EXPECT_EQ(fixture::ReadFile(kVolume + "/QorvUpgradePackages/" + name), data) << "package " << name;
    }
    Files expected;
    // The root copies must equal the patch folder's four files as they are now.
    for (const char *name : {"zImage", "rd.bin", "updater", "VERSION"}) {
        expected[name] = fixture::ReadFile(kPatch + "/" + name);
    }
    ExpectFiles(patchFiles, expected, "the patch files in /.qorv/patch of the root partition");
}

} // namespace runcheck
