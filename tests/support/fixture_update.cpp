// Patch folders, data volumes and the system disk of the updater's tests:
// what an update finds on a unit before it starts.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "fixture.h"

namespace fixture
{

// Keys of a patch's VERSION file: unique and major version come from a default Appliance, while
// minor version, build phase, build number and extract sizes are fixed.
KeyValues PatchVersion()
{
    Appliance system;
    return {{"unique", system.unique},     {"majorversion", system.majorversion},
            {"minorversion", "2"},         {"buildphase", "0"},
            {"buildnumber", "2636"},       {"extractsize", "102400"},
            {"packageextractsize", "1024"}};
}

void LayOutPatch(const Patch &patch)
{
    // Outside the sandbox the process aborts before anything is written.
    if (!InSandbox()) {
        abort();
    }
    MakeDirs(patch.folder);
    WriteKeyValues(patch.folder + "/VERSION", patch.version);
    for (const auto &[name, content] : patch.files) {
        WriteFile(patch.folder + "/" + name, content);
    }
}

void LayOutVolumes(const std::vector<Volume> &volumes)
{
    for (const Volume &volume : volumes) {
        // A tmpfs gets its size: sizeMiB 64 gives "size=64m", and a read-only one then reads
        // "size=64m,ro".
        std::vector<std::string> rgOptions;
        if (volume.type == "tmpfs") {
            rgOptions.push_back("size=" + std::to_string(volume.sizeMiB) + "m");
        }
        if (volume.readOnly) {
            rgOptions.emplace_back("ro");
        }
        std::string options;
        // Joins with commas and no leading comma; no options leave the string empty.
        for (const std::string &option : rgOptions) {
            options += (options.empty() ? "" : ",") + option;
        }
        Mount(volume.type, volume.path, options, "", volume.sizeMiB);
    }
}

void SystemDiskImage(const std::string &devPath, const Appliance &appliance, unsigned sizeMiB)
{
    if (!InSandbox()) {
        abort();
    }
    // The counter gives each call its own staging root: /tmp/sysimg/0, then /tmp/sysimg/1.
    static int nImage = 0;
    std::string root = "/tmp/sysimg/" + std::to_string(nImage++);
    WriteKeyValues(root + "/etc.defaults/VERSION", {{"majorversion", appliance.majorversion},
                                                    {"minorversion", appliance.minorversion},
                                                    {"buildphase", appliance.buildphase},
                                                    {"buildnumber", appliance.buildnumber}});
    // emplace keeps a "unique" that defaultsInfo already has.
    KeyValues defaults = appliance.defaultsInfo;
    defaults.emplace("unique", appliance.unique);
    WriteKeyValues(root + "/etc.defaults/qorvinfo.conf", defaults);
    int fd = open(devPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // MiB become bytes by the shift: 16 gives 16777216; a failed open and a failed ftruncate both
    // end in the throw below.
    bool blSized = fd >= 0 && ftruncate(fd, static_cast<off_t>(sizeMiB) << 20) == 0;
    if (fd >= 0) {
        close(fd);
    }
    if (!blSized) {
        throw std::runtime_error("cannot create the image " + devPath);
    }
    // "-d" fills the new file system from the staged root; "-F" lets the target be a plain file.
    RunResult made = Run({"mkfs.ext4", "-q", "-F", "-d", root, devPath});
    if (made.exitCode != 0) {
        throw std::runtime_error("mkfs.ext4 of " + devPath + " failed: " + made.err);
    }
    // A throw above leaves the staging root in place.
    RemoveTree(root);
}

} // namespace fixture
