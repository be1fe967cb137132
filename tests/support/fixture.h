// The appliance fixture: lays out, inside the sandbox, the files an
// appliance has (version and info files, kernel files, fake tools, flash
// stand-ins), reads back what the system wrote, and runs programs.
// Every helper refuses to work outside the sandbox.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qlib_szlist.h"

namespace fixture
{

using KeyValues = std::map<std::string, std::string>;

// True inside a sandbox made by tools/sandbox.
bool InSandbox();

// Files. Parents are created as needed.
void WriteFile(const std::string &path, const std::string &content, mode_t mode = 0644);
std::string ReadFile(const std::string &path);
bool Exists(const std::string &path);
// The permission bits of the file a path leads to (links followed), 0 when
// there is none.
mode_t ModeOf(const std::string &path);
// The texts of a library list in their order; none for no list.
std::vector<std::string> ListItems(PQLIBSZLIST psl);
// "" when the two byte strings are equal, else where they first differ (for
// comparing images without printing them).
std::string FirstDifference(const std::string &was, const std::string &expected);
void RemoveTree(const std::string &path);
void MakeDirs(const std::string &path, mode_t mode = 0755);
// key="value" lines in the map's order.
void WriteKeyValues(const std::string &path, const KeyValues &values);

// A short description of an appliance.
struct Appliance {
    std::string unique = "qorv_88f6281_ds211";
    std::string majorversion = "4";
    std::string minorversion = "1";
    std::string buildphase = "0";
    std::string buildnumber = "2600";
    KeyValues defaultsInfo; // extra keys of "/etc.defaults/qorvinfo.conf"
    KeyValues info;         // keys of "/etc/qorvinfo.conf"
    bool initrd = true;     // absent "/initrd" means a network installation
    std::string dynModule = "0";
    std::string hwVersion = ""; // written as is: give the newline
    std::string serial = "1130LWN000123\n";
    std::string customSerial = "";
};
void LayOut(const Appliance &appliance);

// A fake appliance tool at `path`: records each argument vector, prints
// `output` and ends with `exitCode`; `script` is extra shell run before.
void FakeTool(const std::string &path, const std::string &output = "", int exitCode = 0,
              const std::string &script = "");
// The argument vectors the fake tool at `path` was called with (argv[0]
// excluded), oldest first.
std::vector<std::vector<std::string>> ToolCalls(const std::string &path);

// Every syslog line logged in this sandbox so far: "<level> <ident>: <text>".
std::vector<std::string> SyslogLines();
// True when some syslog line contains `text`.
bool SyslogHas(const std::string &text);

// Platform emulation state.
// An MTD stand-in "/dev/mtd<n>" of `size` bytes filled with `fill`.
void MtdImage(int n, size_t size, unsigned eraseSize = 64 * 1024, unsigned char fill = 0xFF);
// Fails the `nth` (1-based; 0 = every) operation `op` ("erase", "write",
// "read", "lock", "unlock", "getinfo") on the stand-in device with `err`.
void ArmFault(const std::string &devPath, const std::string &op, unsigned nth, int err);
// The flash of a flash-based unit: the partitions of one chip laid out one
// after the other from `base`, as the stand-ins "/dev/mtd0", "/dev/mtd1"...
// in order, each holding `dataLength` bytes of its own pattern and 0xFF
// after them, with a RedBoot FIS directory of 256-byte entries (one per
// partition, then 0xFF) on the device of "FIS Directory".
struct FlashPartition {
    std::string name;      // name in the FIS directory
    unsigned blocks = 1;   // size in erase blocks
    size_t dataLength = 0; // data length in the FIS directory
};
struct Flash {
    bool junior = false; // 6-row junior layout, else the 8-row standard one
    unsigned eraseSize = 4096;
    uint32_t base = 0xF8000000;             // flash address of the first partition
    std::vector<FlashPartition> partitions; // empty: DefaultFlashPartitions
};
// The partitions of the layout, in device order, each with a block or two
// to spare except "RedBoot" and "vendor".
std::vector<FlashPartition> DefaultFlashPartitions(bool junior, unsigned eraseSize);
void LayOutFlash(const Flash &flash);
// The content the fixture gives a partition: `length` bytes of a pattern
// of its own (never 0xFF throughout).
std::string FlashPattern(const std::string &name, size_t length);
// The FIS directory on a device as it stands, up to the first 0xFF entry.
struct FisRecord {
    std::string name;
    uint32_t flashBase = 0;
    uint32_t size = 0;
    uint32_t dataLength = 0;
};
std::vector<FisRecord> ReadFis(const std::string &devPath);
// Where the emulated chip has the partition of `devPath` now.
uint32_t FlashOffset(const std::string &devPath);

// Answers appliance system call `number` with first argument `arg` (-1 any)
// with `err` (0 success) on a kernel that lacks it.
void SyscallAnswer(long number, long arg, int err);
// The emulated calls of system call `number`: "arg1 arg2 arg3" each.
std::vector<std::string> SyscallCalls(long number);

// Disks (tests/support/fixture_disk.cpp).
// One SMART attribute entry; raw holds the six raw bytes, least significant first.
struct SmartAttr {
    unsigned char id;
    unsigned char value;
    unsigned char worst;
    unsigned long long raw;
    unsigned short flags = 0x0033;
    unsigned char reserved = 0;
};
// 512-byte pages as a disk returns them, with valid checksums.
std::string SmartValuesPage(const std::vector<SmartAttr> &attrs);
std::string SmartThresholdsPage(const std::vector<std::pair<unsigned char, unsigned char>> &idThresholds);
// IDENTIFY data with the texts stored byte-swapped and blank-padded, the
// integrity signature 0xA5 and its checksum; `packet` marks an ATAPI device.
std::string IdentifyPage(const std::string &serial, const std::string &firmware, const std::string &model,
                         bool packet = false);

// A stand-in disk: a sparse image file at "/dev/<name>", its sysfs entries
// ("/sys/block/<name>/device" below SCSI host <host> whose driver is
// `driver`, with "state", "model" and the host's "proc_name") and the pages
// it answers ATA commands with. Disks on "usb-storage" speak no ATA; disks
// on "mvSata" take ATA commands only in the Marvell vendor SCSI command.
struct Disk {
    std::string name = "sda";
    unsigned long long sizeBytes = 1000204886016ULL;
    std::string driver = "ahci";
    int host = -1; // -1: the disk letter's position (sda on host0)
    std::string state = "running";
    std::string model = "QV1000DM003";
    std::string identify; // "" gives an IDENTIFY page of serial, firmware, model
    std::string serial = "S1ABC23";
    std::string firmware = "CC43";
    std::string smartValues;
    std::string smartThresholds;
    bool smartEnabled = true; // false: SMART reads abort until SMART is enabled
};
void AddDisk(const Disk &disk);
// Canned disks: 38 °C and no defects; 52 °C with reallocated and pending
// sectors far beyond their thresholds; a USB disk without ATA.
Disk HealthyDisk(const std::string &name);
Disk FailingDisk(const std::string &name);
Disk UsbDisk(const std::string &name);
// A device node with no disk behind it: opening it fails with ENXIO.
void MissingDisk(const std::string &devPath);
// The ATA commands the disk received, "CC SS FF NN" each (hex), oldest first.
std::vector<std::string> AtaCommands(const std::string &devPath);
// The power state the disk reports (0xFF active, 0 standby).
void SetDiskPower(const std::string &devPath, unsigned char power);

// The storage tests' appliance: port masks of four internal bays (sda to
// sdd, "internalportcfg" f), two USB ports (sde, sdf: 30), one eSATA port
// (sdg: 40) and a cache port (sdh: 80).
Appliance StorageAppliance();
// Lays out StorageAppliance() with two internal disks (sda healthy, sdb
// failing) and a USB disk (sde).
void AddStorageDisks();
// The disks a port multiplier behind SCSI host `host` lists, as the
// kernel's "qorv_pm_info" names them ("/dev/sdga,/dev/sdgb").
void PortMultiplier(int host, const std::string &deviceList);

// One MBR partition: first sector, sectors, type.
struct Partition {
    unsigned long long start;
    unsigned long long size;
    unsigned char type;
};
// Writes an MBR into sector 0 of the disk image; logical partitions go into
// a chain of extended boot records inside the first primary of type 0x05
// (the first at its start, each further one in the sector before its
// partition).
void WritePartitionTable(const std::string &devPath, const std::vector<Partition> &primaries,
                         const std::vector<Partition> &logicals = {});
// A partition stand-in: a sparse image "/dev/<name>" of `sizeBytes`.
void AddPartition(const std::string &name, unsigned long long sizeBytes);
// Writes bytes into an image at a byte offset.
void WriteAt(const std::string &path, unsigned long long offset, const std::string &bytes);

// File systems (tests/support/fixture_fs.cpp).
// Mounts a new file system of `type` at `mountPoint` (created): "tmpfs",
// "ramfs", or "ext3"/"ext4" made by mkfs on a sparse image of `sizeMiB`
// and mounted through a loop device. `source` names a tmpfs or ramfs
// mount; `options` are mount options ("ro"). Returns the mount's source as
// "/proc/mounts" shows it.
std::string Mount(const std::string &type, const std::string &mountPoint, const std::string &options = "",
                  const std::string &source = "", unsigned sizeMiB = 16);
// Makes an ext file system on an image file (mkfs.<type>).
void MakeExtImage(const std::string &path, const std::string &type, unsigned sizeMiB = 16);

// The boot partition of a unit whose kernel reports dynamic modules
// (tests/support/fixture_boot.cpp): an image file of `sizeKiB` at
// "/dev/qorvboot2" holding a real `fsType` file system ("ext2" or "vfat")
// made by mkfs, with `files` at its top. An empty fsType leaves the image
// zeroed, as a partition without a file system. With `freeKiB`, a file
// "filler" then takes the room but that many KiB.
struct BootPartition {
    std::string fsType = "ext2";
    unsigned sizeKiB = 2048;
    std::map<std::string, std::string> files;
    int freeKiB = -1;
};
void LayOutBootPartition(const BootPartition &part);
// The files at the top of the boot partition (name to bytes), read through
// a read-only mount of its own: call it while the partition is not mounted.
std::map<std::string, std::string> BootPartitionFiles();
// Manifest lines as "checksum.qorv" holds them: CRC and size as the
// system's cksum prints them, the spot check at offset 0, and, with
// `totals`, the closing totals line.
std::string ChecksumManifestLine(const std::string &name, const std::string &data);
std::string ChecksumManifest(const std::map<std::string, std::string> &files, bool totals = true);

// Network (tests/support/fixture_net.cpp). The sandbox's namespace has "lo"
// up and the veth pair "eth0" / "eth0-peer", both down.
// A further veth pair, both ends down.
void AddLink(const std::string &name, const std::string &peer);
// Renames a link (it must be down).
void RenameLink(const std::string &name, const std::string &newName);
// Sets a link up or down; a veth runs once both its ends are up.
void SetLinkUp(const std::string &name, bool up = true);
// Adds an IPv4 address ("192.168.1.5/24") to a link.
void AddAddress(const std::string &name, const std::string &cidr);
// Adds a route ("default via 192.168.1.1", ...), as `ip route add` reads it.
void AddRoute(const std::vector<std::string> &route);
// The MTU the kernel has on a link now, and setting it behind the system's back.
int LinkMtu(const std::string &name);
void SetLinkMtu(const std::string &name, int mtu);
// What the card behind an interface reports for its link (Mb/s, 0 half / 1 full).
void CardLink(const std::string &name, int speed, int duplex = 1);
// Makes an interface a VLAN of `realDev` with id `vid`, as the appliance
// kernel's 802.1Q driver reports it, and loads that driver.
void MakeVlan(const std::string &name, const std::string &realDev, unsigned vid);
// A kernel module shown as loaded ("/sys/module/<name>").
void LoadModule(const std::string &name);
// Patches and data volumes of the updater (tests/support/fixture_update.cpp).
// The "VERSION" of a patch for Appliance()'s model, a few builds newer than
// its system: "unique", "majorversion", "minorversion", "buildphase",
// "buildnumber", and the room it needs in KiB, "extractsize" (system
// payload) and "packageextractsize" (packages).
KeyValues PatchVersion();
// A patch folder: its "VERSION" (keys in map order; erase one to leave it
// out) and further files by name. Lay the volumes out first: a volume
// mounted later hides the folder.
struct Patch {
    std::string folder = "/volume1/upd@te";
    KeyValues version = PatchVersion();
    std::map<std::string, std::string> files;
};
void LayOutPatch(const Patch &patch);
// Data volumes as real mounts, so free space is the kernel's own: an empty
// tmpfs of `sizeMiB` has exactly that much free; "ext4" is an image on a
// loop device (less free than its size).
struct Volume {
    std::string path; // "/volume1", "/volumeUSB1/usbshare", ...
    unsigned sizeMiB = 16;
    std::string type = "tmpfs";
    bool readOnly = false;
};
void LayOutVolumes(const std::vector<Volume> &volumes);
// An ext4 image at `devPath` (e.g. "/dev/md0") holding the installed system
// of `appliance` ("/etc.defaults/VERSION" and "/etc.defaults/qorvinfo.conf"),
// as the system disk's root partition that a network installation mounts.
void SystemDiskImage(const std::string &devPath, const Appliance &appliance, unsigned sizeMiB = 16);

// A whole unit ready for a successful patch run (tests/support/fixture_run.cpp):
// the installed system, system call 405 answered with success, a 64 MiB
// data volume "/volume1", the system disk's root partition (an ext2 image
// at "/dev/md0" on a model with RAID, else at "/dev/sda1" beside a boot disk
// "/dev/hda" whose partition 1 holds the payload), the old images (flash or
// boot partition) and the patch folder "/volume1/upd@te" with the new
// images, "hda1.tgz" (a real tar compressed by xz), "packages", "VERSION"
// and a copy of the updater, which the run takes its folder from.
enum class RunLayout {
    Standard,      // 8-row flash of a RAID model, FIS directory on "/dev/mtd7"
    Junior,        // 6-row flash of a junior model without RAID, "/dev/mtd5"
    BootPartition, // images as files on "/dev/qorvboot2", RAID model
};
struct RunUnit {
    RunLayout layout = RunLayout::Standard;
    Appliance system;
    Patch patch; // "VERSION" asks for little room, so the payload is decompressed
    std::vector<Volume> volumes;
    std::string rootDevice;
    Flash flash;        // flash layouts: the old images
    BootPartition boot; // boot layout: the old images; its "checksum.qorv" is made when absent
    // New images by file name. On the flash layouts a "FIS Directory" image
    // matching the plan (each partition in place with its new data length) is
    // added when the unit is laid out.
    std::map<std::string, std::string> images;
    std::string manifest;                        // boot layout: the patch's "checksum.qorv"; "" makes it from images
    std::map<std::string, std::string> payload;  // files of the tar in "hda1.tgz"
    std::map<std::string, std::string> packages; // files of "packages"
    std::string payloadTar;                      // set on lay-out: the tar that "hda1.tgz" holds
    // The updater in the patch folder a link to the build's rather than a
    // copy, for a test that lays a unit out many times.
    bool updaterLink = false;
    std::string Updater() const { return patch.folder + "/updater"; }
};
// The description of a unit of that layout; change it, then lay it out.
RunUnit RunUnitFor(RunLayout layout);
// Lays the unit out (again, in a sandbox where it was laid out before once
// its volumes are unmounted) and completes the description.
void LayOutRunUnit(RunUnit &unit);

// Runs a program (argument vector, no shell) and collects what it did.
struct RunResult {
    int exitCode = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};
RunResult Run(const std::vector<std::string> &argv, const std::string &input = "");

// A run cut off as a power cut cuts it (tests/support/fixture_crash.cpp).
// The program runs under a tracer that follows every process it starts and
// counts the changes they make to watched files: writes into them (write,
// pwrite, writev, copy_file_range, sendfile) and renames from or to them.
// At the entry of the change chosen every traced process is killed
// (SIGKILL), so that change and all after it never happen. A process whose
// leak check starts at its exit is let go, as that check traces it itself.
struct Watch {
    std::string prefix;  // paths starting with it ("/dev/mtd", "/tmp/bootmnt/")
    bool writes = true;  // writes into files there count
    bool renames = true; // renames from or to there count
};
struct Change {
    std::string op;        // "write" or "rename"
    std::string path;      // the file written, or the rename's source
    std::string to;        // the rename's target
    long long offset = -1; // pwrite: where it writes; -1 at the file position
    size_t length = 0;     // bytes written
    bool allFF = false;    // every byte written is 0xFF (an erased flash block)
};
struct StoppedRun {
    RunResult result;            // exitCode 137 when the run was stopped; out is not kept
    bool stopped = false;        // the change chosen was reached
    Change stoppedAt;            // the change that never happened
    std::vector<Change> changes; // the changes made, in order
};
// Stops the run at the first change for which stopHere(change, the changes
// made before it) is true; a run it never is true for goes to its end.
using StopHere = std::function<bool(const Change &, const std::vector<Change> &)>;
StoppedRun RunStoppedAt(const std::vector<std::string> &argv, const std::vector<Watch> &watches,
                        const StopHere &stopHere);
// At the nth change (1-based).
StopHere AtChange(unsigned nth);

// Paths of the build.
std::string UpdaterPath();
std::string BuildDir();
std::string SourceDir();

} // namespace fixture
