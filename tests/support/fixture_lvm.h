// LVM of a unit (tests/support/fixture_lvm.cpp): the volume groups,
// physical and logical volumes that the stand-ins of the LVM tools
// ("/sbin/vgs", "/sbin/pvs", "/sbin/lvs", "/sbin/lvm", the removal tools
// and "/sbin/dmsetup") report and change, with the stand-in device entries
// "/dev/<group>/<volume>" and "/dev/mapper/<group>-<volume>" (a sparse file
// of the volume's size, which the platform layer gives as its size).
// The stand-ins record their argument vectors: read them with
// fixture::ToolCalls("/sbin/pvremove").
#pragma once

#include <string>
#include <vector>

namespace fixture
{

struct LvmLv {
    std::string name;
    std::string uuid;
    unsigned long long sizeBytes = 1ULL << 30;
    std::string pv;     // the physical volume it lies on; "" the group's first
    std::string origin; // a snapshot's origin volume, "" for none
};
struct LvmVg {
    std::string name; // "vg1"
    std::string uuid;
    unsigned long long sizeBytes = 4ULL << 30;
    unsigned long long freeBytes = 0;
    unsigned long long extentBytes = 4ULL << 20;
    std::vector<std::string> pvs; // "/dev/md2", ... ("" entries are left out)
    std::vector<LvmLv> lvs;
};
struct Lvm {
    std::vector<LvmVg> groups;          // in the order vgs lists them
    std::vector<std::string> orphanPvs; // physical volumes of no group
};

// A group "vg<n>" on one physical volume with one volume "volume_<n>";
// UUIDs made from n.
LvmVg AppVg(int n, const std::string &pv);

// Lays out the unit's LVM (replacing what was there): the stand-ins' state
// and the device entries of every logical volume.
void LayOutLvm(const Lvm &lvm);
// The LVM as the stand-ins hold it now (after removals).
Lvm LvmNow();
// Makes every call of `tool` ("pvremove", "vgremove", "lvremove", "vgs",
// "pvs", "lvs", "pvscan" is "lvm", "dmsetup") that has `arg` among its
// arguments ("*": any call) fail with `exitCode`, changing nothing.
void LvmFault(const std::string &tool, const std::string &arg, int exitCode);
// The device-mapper entries in "/dev/mapper", sorted.
std::vector<std::string> MapperEntries();
// "/bin/umount" as a recording tool that unmounts its last argument for
// real (the appliance's "-k" is unknown to this machine's umount).
void RecordingUmount();

} // namespace fixture
