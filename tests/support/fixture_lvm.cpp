// LVM state of a unit for the stand-ins of the LVM tools; see fixture_lvm.h.
#include "fixture_lvm.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "fixture.h"

namespace fixture
{

namespace
{

const char *const kStateFile = "/run/qorvemu/lvm/state";
// Lines "tool arg exitCode" appended by LvmFault(); LayOutLvm() empties it.
const char *const kFaultFile = "/run/qorvemu/lvm/faults";

// Unlike RequireSandbox() it aborts without printing a message.
void RequireSandboxForLvm()
{
    if (!InSandbox()) {
        abort();
    }
}

// Doubles every '-', as device-mapper names do: group "vg-1" with volume "lv" gives "vg--1-lv", so
// the single '-' between the two stays unambiguous.
std::string Escape(const std::string &name)
{
    std::string out;
    for (char c : name) {
        out += c;
        if (c == '-') {
            out += '-';
        }
    }
    return out;
}

} // namespace

// AppVg(2, "/dev/md2") gives "vg2" with "volume_2" of 1 GiB on the group's first physical volume;
// size, free space and extent size keep LvmVg's defaults.
LvmVg AppVg(int n, const std::string &pv)
{
    LvmVg vg;
    std::string number = std::to_string(n);
    vg.name = "vg" + number;
    vg.uuid = "VgUuid-" + number + "-aBcD-eFgH";
    vg.pvs = {pv};
    vg.lvs = {{"volume_" + number, "LvUuid-" + number + "-1234-5678", 1ULL << 30, "", ""}};
    return vg;
}

void LayOutLvm(const Lvm &lvm)
{
    RequireSandboxForLvm();
    // Entries of an earlier lay-out go: the new state stands alone.
    for (const LvmVg &vg : LvmNow().groups) {
        RemoveTree("/dev/" + vg.name);
    }
    RemoveTree("/dev/mapper");
    MakeDirs("/dev/mapper");
    std::string text;
    // Every group line comes before any pv or lv line, so LvmNow() knows all groups when the later
    // lines refer to them.
    for (const LvmVg &vg : lvm.groups) {
        text += "vg " + vg.name + " " + vg.uuid + " " + std::to_string(vg.sizeBytes) + " " +
                std::to_string(vg.freeBytes) + " " + std::to_string(vg.extentBytes) + "\n";
    }
    for (const LvmVg &vg : lvm.groups) {
        for (const std::string &pv : vg.pvs) {
            if (!pv.empty()) {
                text += "pv " + pv + " " + vg.name + "\n";
            }
        }
    }
    for (const std::string &pv : lvm.orphanPvs) {
        // "-" as the group marks an orphan, which LvmNow() reads back into orphanPvs.
        text += "pv " + pv + " -\n";
    }
    for (const LvmVg &vg : lvm.groups) {
        MakeDirs("/dev/" + vg.name);
        for (const LvmLv &lv : vg.lvs) {
            std::string pv = lv.pv;
            // An lv with no pv of its own lies on the group's first one; a group without physical
            // volumes writes "-".
            if (pv.empty() && !vg.pvs.empty()) {
                pv = vg.pvs.front();
            }
            text += "lv " + vg.name + " " + lv.name + " " + lv.uuid + " " + std::to_string(lv.sizeBytes) + " " +
                    (pv.empty() ? "-" : pv) + " " + (lv.origin.empty() ? "-" : lv.origin) + "\n";
            std::string mapper = Escape(vg.name) + "-" + Escape(lv.name);
            WriteFile("/dev/mapper/" + mapper, "");
            // The platform layer answers a mapped device's size from its stand-in's.
            if (truncate(("/dev/mapper/" + mapper).c_str(), static_cast<off_t>(lv.sizeBytes)) != 0) {
                abort();
            }
            // symlink() fails when the name already exists, so any earlier entry goes first.
            unlink(("/dev/" + vg.name + "/" + lv.name).c_str());
            // The relative target resolves from "/dev/<group>" to the mapper entry.
            if (symlink(("../mapper/" + mapper).c_str(), ("/dev/" + vg.name + "/" + lv.name).c_str()) != 0) {
                abort();
            }
        }
    }
    WriteFile(kStateFile, text);
    WriteFile(kFaultFile, "");
    for (const char *tool : {"lvm", "vgs", "pvs", "lvs", "lvremove", "vgremove", "pvremove", "dmsetup"}) {
        WriteFile(std::string("/run/fake/calls_sbin_") + tool, "");
    }
}

Lvm LvmNow()
{
    RequireSandboxForLvm();
    Lvm lvm;
    std::map<std::string, size_t> index;
    std::istringstream lines(ReadFile(kStateFile));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "vg") {
            LvmVg vg;
            words >> vg.name >> vg.uuid >> vg.sizeBytes >> vg.freeBytes >> vg.extentBytes;
            index[vg.name] = lvm.groups.size();
            lvm.groups.push_back(vg);
        } else if (kind == "pv") {
            std::string pv, vg;
            words >> pv >> vg;
            // A pv line naming a group with no vg line is treated as an orphan, not dropped.
            if (vg == "-" || !index.count(vg)) {
                lvm.orphanPvs.push_back(pv);
            } else {
                lvm.groups[index[vg]].pvs.push_back(pv);
            }
        } else if (kind == "lv") {
            std::string vg;
            LvmLv lv;
            words >> vg >> lv.name >> lv.uuid >> lv.sizeBytes >> lv.pv >> lv.origin;
            if (lv.origin == "-") {
                lv.origin.clear();
            }
            // A volume of an unknown group is left out.
            if (index.count(vg)) {
                lvm.groups[index[vg]].lvs.push_back(lv);
            }
        }
    }
    return lvm;
}

void LvmFault(const std::string &tool, const std::string &arg, int exitCode)
{
    RequireSandboxForLvm();
    // Appended, so faults add up until the next LayOutLvm().
    std::ofstream(kFaultFile, std::ios::app) << tool << ' ' << arg << ' ' << exitCode << '\n';
}

std::vector<std::string> MapperEntries()
{
    RequireSandboxForLvm();
    std::vector<std::string> names;
    if (DIR *dir = opendir("/dev/mapper")) {
        while (struct dirent *entry = readdir(dir)) {
            // Skips "." and ".." along with any other name starting with a dot.
            if (entry->d_name[0] != '.') {
                names.push_back(entry->d_name);
            }
        }
        closedir(dir);
    }
    // readdir() gives no set order; sorting makes results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

void RecordingUmount()
{
    RequireSandboxForLvm();
    const std::string real = "/run/fake/umount.real";
    if (!Exists(real)) {
        MakeDirs("/run/fake");
        WriteFile(real, ReadFile("/bin/umount"), 0755);
    }
    // The script keeps only the last argument, hands it to the real umount and exits 32 when that
    // fails.
    FakeTool("/bin/umount", "", 0, "for a in \"$@\"; do last=\"$a\"; done\n" + real + " \"$last\" || exit 32");
}

} // namespace fixture
