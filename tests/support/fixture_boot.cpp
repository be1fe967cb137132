// The boot partition of a dynamic-module unit: a real file system made by
// mkfs in an image file at "/dev/qorvboot2", filled and read back through
// mounts of its own, and checksum manifests whose CRCs come from the
// system's cksum.
#include <dirent.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "fixture.h"
#include "platform.h"

namespace fixture
{

namespace
{

const char *const kBootDevice = "/dev/qorvboot2";
const char *const kFixtureMount = "/run/fixture/bootmnt";

void Must(const RunResult &r, const std::string &what)
{
    if (r.exitCode != 0) {
        throw std::runtime_error(what + " failed (" + std::to_string(r.exitCode) + "): " + r.err);
    }
}

// Mounts the boot partition at the fixture's own folder for `body`, as the
// updater does: through the platform layer, which finds the image a loop
// device even when the machine's are all taken by other runs.
template <typename Body> void WithMounted(bool readOnly, Body body)
{
    MakeDirs(kFixtureMount);
    unsigned long flags = readOnly ? MS_RDONLY : 0;
    if (PLATMount(kBootDevice, kFixtureMount, "ext2", flags | MS_SILENT, nullptr) != 0 &&
        PLATMount(kBootDevice, kFixtureMount, "vfat", flags | MS_SILENT, nullptr) != 0) {
        throw std::runtime_error(std::string("cannot mount the boot partition: ") + strerror(errno));
    }
    try {
        body();
    } catch (...) {
        umount(kFixtureMount);
        throw;
    }
    if (umount(kFixtureMount) != 0) {
        throw std::runtime_error(std::string("cannot unmount the boot partition: ") + strerror(errno));
    }
}

} // namespace

void LayOutBootPartition(const BootPartition &part)
{
    if (!InSandbox()) {
        fprintf(stderr, "fixture: refusing to touch appliance paths outside the sandbox\n");
        abort();
    }
    unlink(kBootDevice);
    WriteFile(kBootDevice, std::string(static_cast<size_t>(part.sizeKiB) * 1024, '\0'), 0600);
    if (part.fsType.empty()) {
        return;
    }
    if (part.fsType == "ext2") {
        Must(Run({"/usr/sbin/mkfs.ext2", "-q", "-F", "-b", "1024", "-m", "0", kBootDevice}), "mkfs.ext2");
    } else {
        Must(Run({"/usr/sbin/mkfs.vfat", kBootDevice}), "mkfs.vfat");
    }
    WithMounted(false, [&] {
        for (const auto &[name, data] : part.files) {
            WriteFile(std::string(kFixtureMount) + "/" + name, data);
        }
        if (part.freeKiB < 0) {
            return;
        }
        // The file system's own blocks for the filler are found by trying.
        long long target = static_cast<long long>(part.freeKiB) * 1024;
        std::string filler;
        for (int i = 0; i < 20; ++i) {
            struct statvfs sv;
            if (statvfs(kFixtureMount, &sv) != 0) {
                throw std::runtime_error("cannot statvfs the boot partition");
            }
            long long room = static_cast<long long>(sv.f_bavail) * static_cast<long long>(sv.f_bsize);
            if (room == target) {
                return;
            }
            if (room < target && filler.size() < static_cast<size_t>(target - room)) {
                throw std::runtime_error("the boot partition has less room than asked for");
            }
            filler.resize(static_cast<size_t>(static_cast<long long>(filler.size()) + room - target), 'f');
            WriteFile(std::string(kFixtureMount) + "/filler", filler);
        }
        throw std::runtime_error("cannot leave the room asked for on the boot partition");
    });
}

std::map<std::string, std::string> BootPartitionFiles()
{
    std::map<std::string, std::string> files;
    WithMounted(true, [&] {
        DIR *dir = opendir(kFixtureMount);
        if (!dir) {
            throw std::runtime_error("cannot list the boot partition");
        }
        while (struct dirent *ent = readdir(dir)) {
            std::string name = ent->d_name;
            if (ent->d_type == DT_REG) {
                files[name] = ReadFile(std::string(kFixtureMount) + "/" + name);
            } else if (name != "." && name != ".." && name != "lost+found") {
                files[name] = "<not a regular file>";
            }
        }
        closedir(dir);
    });
    return files;
}

std::string ChecksumManifestLine(const std::string &name, const std::string &data)
{
    std::string path = "/run/fixture/cksum/" + name;
    WriteFile(path, data);
    RunResult r = Run({"/usr/bin/cksum", path});
    Must(r, "cksum");
    std::string crc = r.out.substr(0, r.out.find(' '));
    unsigned sum = 0;
    for (size_t i = 0; i < 4 && i < data.size(); ++i) {
        sum += static_cast<unsigned char>(data[i]);
    }
    if (data.empty()) {
        sum = 2767;
    }
    return crc + " " + std::to_string(data.size()) + " " + name + " " + std::to_string(data.size()) + " " +
           std::to_string(sum) + "\n";
}

std::string ChecksumManifest(const std::map<std::string, std::string> &files, bool totals)
{
    std::string text;
    unsigned long long sizes = 0, field4 = 0, field5 = 0;
    for (const auto &[name, data] : files) {
        std::string line = ChecksumManifestLine(name, data);
        text += line;
        // Field 4 is the size (offset 0); field 5 is the last word.
        sizes += data.size();
        field4 += data.size();
        field5 += strtoull(line.substr(line.rfind(' ') + 1).c_str(), nullptr, 10);
    }
    if (totals) {
        text +=
            "# Qorvcksum " + std::to_string(sizes) + " " + std::to_string(field4) + " " + std::to_string(field5) + "\n";
    }
    return text;
}

} // namespace fixture
