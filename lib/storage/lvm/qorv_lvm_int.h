// What the LVM family shares inside: running the LVM tools, reading the
// lines they print (vgs, pvs and pvs with the segment's origin), and
// removing a group as a unit of the removal functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qorv_lvm.h"

namespace lvm
{

// The tools, always by their full path.
#define LVM_VGS "/sbin/vgs"
#define LVM_PVS "/sbin/pvs"
#define LVM_LVS "/sbin/lvs"
#define LVM_LVM "/sbin/lvm"
#define LVM_LVREMOVE "/sbin/lvremove"
#define LVM_VGREMOVE "/sbin/vgremove"
#define LVM_PVREMOVE "/sbin/pvremove"
#define LVM_DMSETUP "/sbin/dmsetup"
#define LVM_UMOUNT "/bin/umount"
#define LVM_RM "/bin/rm"
#define LVM_MAPPER_DIR "/dev/mapper"

// The command as one line, for log lines.
std::string CommandText(const std::vector<std::string> &argv);
// Runs the tool of argv[0] (no shell, output discarded) and waits: its
// exit code (255 when it cannot start), or -1.
int Run(const std::vector<std::string> &argv);
// Runs the tool and keeps what it prints on its standard output: its exit
// code, or -1 when it cannot run.
int RunRead(const std::vector<std::string> &argv, std::string &output);
// Runs a removal step: true when it ended with 0, else logs
// "Failed to <command>" and gives false.
bool RunStep(const std::vector<std::string> &argv);
// The lines of a tool's output, without their line ends; empty lines kept.
std::vector<std::string> Lines(const std::string &output);
// A line without the blanks around it (the tools indent every line).
std::string Trimmed(const std::string &line);

// One line of "vgs -o vg_name,vg_uuid,vg_size,vg_free,vg_extent_size
// --separator | --unit b": the fields split at every space and "|", sizes
// decimal byte counts ("B" ends the number).
struct VgsLine {
    std::string name;
    std::string uuid;
    uint64_t ullSize = 0;
    uint64_t ullFree = 0;
    uint64_t ullExtentSize = 0;
};
// False when a field is missing, a size is no number, or a text does not
// fit its record field ("/dev/" + name included).
bool ParseVgsLine(const std::string &line, VgsLine &out);

// One line of "vgs <group> -o lv_name,lv_uuid,lv_size --units b --nosuffix
// --separator |".
struct VgsLvLine {
    std::string name;
    std::string uuid;
    uint64_t ullSize = 0;
};
// False when a field is missing, the size is no number, or a text does
// not fit (the path "<group path>/<name>" included).
bool ParseVgsLvLine(const std::string &line, const char *szVgPath, VgsLvLine &out);

// One line of "pvs -o pv_name,vg_name,vg_uuid,pv_count --separator |" into
// a record (zeroed first). False for a line without a physical volume or
// with a text that does not fit.
bool ParsePvsLine(const std::string &line, LVM_PV_SB &out);

// One line of "pvs -o pv_name,vg_name,lv_name,origin --separator :".
struct PvsOriginLine {
    std::string pv;
    std::string vg;
    std::string lv;
};
enum class PvsOriginResult {
    Ok,
    NoPvSeparator, // no ":" after the physical volume
    NoVgSeparator, // no ":" after the group name
    NoLvSeparator, // no ":" after the logical-volume name
};
PvsOriginResult ParsePvsOriginLine(const std::string &line, PvsOriginLine &out);

// True for a mount of a snapshot of the logical volume szLvPath: its
// source is the volume's path followed by "s" and a name, and it is no
// aufs mount (those stack over other mounts and are not the volume's own).
bool IsSnapshotMount(const char *szType, const char *szSource, const char *szLvPath);

// Removes a group as QORVLvmRemove does without physical volumes: vgremove
// and the group's folder, then its device-mapper entries even when that
// failed. True when vgremove removed the group.
bool RemoveGroup(const char *szVgPath);

} // namespace lvm
