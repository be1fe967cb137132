// md arrays for the storage tests: an array stand-in "/dev/md<N>" with the
// md driver's answers in the emulation state, its sysfs folders
// ("/sys/block/md<N>/md/dev-*", "component_size"), member partitions that
// carry real version-1.2 superblocks (what Debian's mdadm reads and wipes),
// the kernel's "/proc/partitions" and "/proc/devices", and the answers of
// the "/sbin/mdadm" stand-in.
#pragma once

#include <string>
#include <vector>

namespace fixture
{

// One member partition: the stand-in "/dev/<name>" and its sysfs folder
// "dev-<name>".
struct RaidMember {
    std::string name;              // "sda3"
    std::string state = "in_sync"; // the sysfs "state" text
    std::string slot;              // the sysfs "slot": "" for its place among the members, or "none"
};

struct RaidArray {
    int md = 2;
    int level = 5;     // the md level number (-1 linear)
    int raidDisks = 4; // RAID devices the array should have
    std::vector<RaidMember> members;
    int sbMajor = 1;
    int sbMinor = 2;
    unsigned long long componentKiB = 60 * 1024; // one member's used size
    // What the md driver's own requests answer: array status (0 normal,
    // 1 degraded, 2 crashed) and sync status.
    int driverStatus = 0;
    unsigned long long syncActivity = 0;
    unsigned long long syncDone = 0;
    unsigned long long syncTotal = 0;
    bool running = true; // false: an inactive array (the md requests answer ENODEV)
    // When set (mdadm's form, "10111213:14151617:18191a1b:1c1d1e1f"), every
    // member gets a real version-1.2 superblock of the array.
    std::string uuid;
    std::string name; // the superblock's name; "" gives "box:<md>"
    unsigned long long events = 120;
};

// Lays the array out anew: "/dev/md<N>" (a sparse image of the array's
// size), its sysfs folders, the emulation state (armed faults dropped) and, with a UUID, the members'
// images with their superblocks (without, member images are made only
// where none exists).
void AddRaid(const RaidArray &array);
// Removes every array (the "/dev/md*" stand-ins, their sysfs folders and
// emulation state; member images stay) and puts the "/sbin/mdadm" stand-in
// back as the sandbox installed it, without scripted answers or calls.
void RemoveRaids();
// The size in bytes of a member image AddRaid makes: the superblock area
// (1 MiB) and the component.
unsigned long long RaidMemberBytes(const RaidArray &array);
// Writes the version-1.2 superblock of member `index` of the array at byte
// 4096 of `devPath`, as mdadm --create would.
void WriteRaidSuperblock(const std::string &devPath, const RaidArray &array, size_t index);
// Changes what the sync-status request of a running array answers.
void SetRaidSync(int md, unsigned long long activity, unsigned long long done, unsigned long long total);

// Canned arrays; members are the partitions `part` of the disks named.
// A healthy raid5 of sda..sdd, UUID set.
RaidArray HealthyRaid5(int md = 2, int part = 3);
// A raid1 of sda and sdb whose second member is a spare being rebuilt into
// slot 1: one in sync, resync under way, the driver reporting degraded.
RaidArray DegradedRaid1Resyncing(int md = 2, int part = 3);
// A raid0 of two devices of which only sdc's partition is there.
RaidArray Raid0MissingMember(int md = 2, int part = 3);
// A raid10 of sda..sdd, all in sync, which the driver reports degraded.
RaidArray Raid10Array(int md = 2, int part = 3);
// An array the kernel lists in sysfs but that does not run.
RaidArray InactiveArray(int md = 3);

// A file of the fixture bound over a file of /proc (the kernel's own is
// the host's); later calls rewrite it in place.
void ProcFile(const std::string &procPath, const std::string &text);
// "/proc/partitions" listing the stand-ins "/dev/<name>" in the kernel's
// form (major, minor, size in KiB, name).
void ProcPartitions(const std::vector<std::string> &names);
// "/proc/devices" of a kernel with the md driver: block majors 8 sd, 9 md
// and `mdpMajor` mdp (none when negative).
std::string ProcDevicesText(int mdpMajor = 254);

// The "/sbin/mdadm" stand-in: "-S <array>" ends with `code` (every array
// for "*"); the stand-in's calls are read with ToolCalls("/sbin/mdadm").
void MdadmStopResult(const std::string &array, int code);
// "--zero-superblock <partition>" ends with `code` and wipes nothing.
void MdadmZeroResult(const std::string &partition, int code);
// The host name mdadm counts as local ("(local to host <name>)").
void MdadmHomeHost(const std::string &name);

} // namespace fixture
