// A whole unit for the updater's normal run: everything the run finds on
// the appliance before it starts, for each layout of the boot images, laid
// out so that the run succeeds unless a test changes something.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "fixture.h"
#include "fixture_internal.h"
#include "platform.h"

namespace fixture
{

namespace
{

constexpr unsigned kErase = 4096;
const char *const kPayloadWork = "/tmp/runpayload";

// The image file each flash partition takes its new image from.
std::string ImageOf(const std::string &partition)
{
    if (partition == "RedBoot") {
        return "RedBoot.msys";
    }
    if (partition == "rd.gz") {
        return "rd.bin";
    }
    return partition;
}

// The new FIS directory: the entries as the flash has them, each with the
// data length of its new image, then an empty entry. Every image fits its
// partition, so nothing moves and these are the entries the write leaves.
std::string DirectoryImage(const RunUnit &unit, const std::string &fisDevice)
{
    std::string flash = ReadFile(fisDevice);
    size_t nEntries = 0;
    while ((nEntries + 1) * 256 <= flash.size() && static_cast<unsigned char>(flash[nEntries * 256]) != 0xFF) {
        ++nEntries;
    }
    std::string image = flash.substr(0, nEntries * 256) + std::string(256, '\xFF');
    for (size_t i = 0; i < nEntries; ++i) {
        std::string name(image.c_str() + i * 256, strnlen(image.c_str() + i * 256, 16));
        uint32_t length;
        if (name == "FIS Directory") {
            length = static_cast<uint32_t>(image.size());
        } else if (auto it = unit.images.find(ImageOf(name)); it != unit.images.end()) {
            length = static_cast<uint32_t>(it->second.size());
        } else {
            continue;
        }
        memcpy(&image[i * 256 + 32], &length, sizeof(length));
    }
    return image;
}

void LayOutRoot(const RunUnit &unit)
{
    if (unit.rootDevice == "/dev/sda1") {
        // Without RAID the payload's room is partition 1 of the boot disk.
        AddPartition("hda", 1ULL << 30);
        WritePartitionTable("/dev/hda", {{63, 600000, 0x83}});
    }
    MakeExtImage(unit.rootDevice, "ext2", 256);
}

// "hda1.tgz" as the build makes it: the payload's files put in a tar by
// tar, compressed by xz.
void PutPayload(RunUnit &unit)
{
    RemoveTree(kPayloadWork);
    MakeDirs(kPayloadWork);
    std::vector<std::string> argv = {"tar", "-cf", "/tmp/runpayload.tar", "-C", kPayloadWork};
    for (const auto &[name, content] : unit.payload) {
        WriteFile(std::string(kPayloadWork) + "/" + name, content);
        argv.push_back(name);
    }
    unlink("/tmp/runpayload.tar");
    unlink("/tmp/runpayload.tar.xz");
    RequireSuccess(Run(argv), "tar of the payload");
    RequireSuccess(Run({"xz", "-0", "-k", "/tmp/runpayload.tar"}), "xz of the payload");
    unit.payloadTar = ReadFile("/tmp/runpayload.tar");
    WriteFile(unit.patch.folder + "/hda1.tgz", ReadFile("/tmp/runpayload.tar.xz"));
}

} // namespace

RunUnit RunUnitFor(RunLayout layout)
{
    RunUnit unit;
    unit.layout = layout;
    unit.volumes = {{"/volume1", 256}};
    unit.patch.version["extractsize"] = "1024";
    unit.patch.version["packageextractsize"] = "16";
    unit.payload = {{"etc.defaults/VERSION", "buildnumber=\"2636\"\n"},
                    {"usr/lib/libqorvnew.so", FlashPattern("payload library", 200000)}};
    unit.packages = {{"app.spk", FlashPattern("package", 3000)}};
    auto image = [&](const std::string &file, size_t cb) { unit.images[file] = FlashPattern("new " + file, cb); };
    switch (layout) {
    case RunLayout::Standard:
    case RunLayout::Junior: {
        bool junior = layout == RunLayout::Junior;
        if (junior) {
            unit.system.unique += "_junior";
            unit.patch.version["unique"] = unit.system.unique;
            unit.rootDevice = "/dev/sda1";
        } else {
            unit.system.defaultsInfo["supportraid"] = "yes";
            unit.rootDevice = "/dev/md0";
        }
        unit.flash.junior = junior;
        unit.flash.eraseSize = kErase;
        // Each new image fits its partition of the default layout.
        image("RedBoot.msys", 3 * kErase + 7);
        image("zImage", 15 * kErase + 3);
        image("rd.bin", 22 * kErase + 1);
        image("vendor", 200);
        image("RedBoot Config", kErase - 10);
        if (!junior) {
            image("AllLib.tgz", 11 * kErase);
            image("qorvcfg", kErase + 5);
        }
        break;
    }
    case RunLayout::BootPartition:
        unit.system.dynModule = "1";
        unit.system.defaultsInfo["supportraid"] = "yes";
        unit.rootDevice = "/dev/md0";
        unit.boot.files = {{"zImage", FlashPattern("old zImage", 20 * 1024)},
                           {"rd.bin", FlashPattern("old rd.bin", 30 * 1024)},
                           {"vendor", FlashPattern("old vendor", 1024)}};
        image("zImage", 24 * 1024);
        image("rd.bin", 28 * 1024);
        break;
    }
    return unit;
}

void LayOutRunUnit(RunUnit &unit)
{
    if (!InSandbox()) {
        abort();
    }
    LayOut(unit.system);
    RemoveTree(std::string(PLAT_EMU_ROOT) + "/syscall");
    SyscallAnswer(405, -1, 0);
    LayOutRoot(unit);
    LayOutVolumes(unit.volumes);
    if (unit.layout == RunLayout::BootPartition) {
        if (!unit.boot.files.count("checksum.qorv")) {
            unit.boot.files["checksum.qorv"] = ChecksumManifest(unit.boot.files);
        }
        LayOutBootPartition(unit.boot);
        if (unit.manifest.empty()) {
            unit.manifest = ChecksumManifest(unit.images);
        }
    } else {
        LayOutFlash(unit.flash);
        unit.images["FIS Directory"] = DirectoryImage(unit, unit.flash.junior ? "/dev/mtd5" : "/dev/mtd7");
    }

    LayOutPatch(unit.patch);
    for (const auto &[file, content] : unit.images) {
        WriteFile(unit.patch.folder + "/" + file, content);
    }
    if (unit.layout == RunLayout::BootPartition) {
        WriteFile(unit.patch.folder + "/checksum.qorv", unit.manifest);
    }
    PutPayload(unit);
    for (const auto &[name, content] : unit.packages) {
        WriteFile(unit.patch.folder + "/packages/" + name, content);
    }
    if (unit.updaterLink) {
        unlink(unit.Updater().c_str());
        if (symlink(UpdaterPath().c_str(), unit.Updater().c_str()) != 0) {
            throw std::runtime_error("cannot link " + unit.Updater());
        }
    } else {
        WriteFile(unit.Updater(), ReadFile(UpdaterPath()), 0755);
    }
}

} // namespace fixture
