// Stand-in disks for the storage tests: image files at "/dev/", the sysfs
// entries the kernel would show for them, and the emulation state that
// answers their ATA commands (see lib/platform/plat_disk_emu.cpp).
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "fixture.h"
#include "fixture_internal.h"
#include "platform.h"

namespace fixture
{

namespace
{

// Every page and boot sector built here is 512 bytes, and partition starts and sizes count in
// units of it.
constexpr size_t kPage = 512;

void RequireSandboxForDisks()
{
    if (!InSandbox()) {
        fprintf(stderr, "fixture: refusing to touch appliance paths outside the sandbox\n");
        abort();
    }
}

// Sets the last byte so that all 512 bytes add up to zero modulo 256: if the first 511 sum to
// 0x1234, the low byte 0x34 leaves 0xCC in byte 511. The page must be filled before sealing.
void SealChecksum(std::string &page)
{
    unsigned char sum = 0;
    for (size_t i = 0; i + 1 < kPage; ++i) {
        sum = static_cast<unsigned char>(sum + static_cast<unsigned char>(page[i]));
    }
    page[kPage - 1] = static_cast<char>(static_cast<unsigned char>(-sum));
}

// A text field as the disk stores it: blank-padded, each byte pair swapped.
void PutAtaText(std::string &page, size_t offset, size_t length, const std::string &text)
{
    // Longer text is cut at length and shorter text padded with blanks; with length 4, "WD1"
    // becomes "WD1 " and is stored as "DW 1".
    std::string field = text.substr(0, length);
    field.resize(length, ' ');
    for (size_t i = 0; i + 1 < length; i += 2) {
        page[offset + i] = field[i + 1];
        page[offset + i + 1] = field[i];
    }
}

void Symlink(const std::string &target, const std::string &link)
{
    size_t slash = link.rfind('/');
    MakeDirs(link.substr(0, slash));
    unlink(link.c_str());
    if (symlink(target.c_str(), link.c_str()) != 0) {
        throw std::runtime_error("cannot link " + link + ": " + strerror(errno));
    }
}

std::string Hex2(unsigned value)
{
    char text[8];
    // Only the low byte is kept, so 0x1A0 and 0xA0 both give "0xa0\n"; the five characters and NUL
    // fit the buffer.
    snprintf(text, sizeof(text), "0x%02x\n", value & 0xFF);
    return text;
}

} // namespace

// Byte 0 holds the revision, then up to 30 twelve-byte slots from offset 2: id, flags low byte
// first, value, worst, the low 48 bits of raw low byte first, and the reserved byte. The second
// slot starts at 14; attributes past the thirtieth are dropped.
std::string SmartValuesPage(const std::vector<SmartAttr> &attrs)
{
    std::string page(kPage, '\0');
    page[0] = 0x10; // revision 16
    for (size_t i = 0; i < attrs.size() && i < 30; ++i) {
        const SmartAttr &a = attrs[i];
        size_t off = 2 + 12 * i;
        page[off] = static_cast<char>(a.id);
        page[off + 1] = static_cast<char>(a.flags & 0xFF);
        page[off + 2] = static_cast<char>(a.flags >> 8);
        page[off + 3] = static_cast<char>(a.value);
        page[off + 4] = static_cast<char>(a.worst);
        for (int b = 0; b < 6; ++b) {
            page[off + 5 + b] = static_cast<char>((a.raw >> (8 * b)) & 0xFF);
        }
        page[off + 11] = static_cast<char>(a.reserved);
    }
    SealChecksum(page);
    return page;
}

// Uses the value page's slot layout but fills only the first two bytes of each slot, id and
// threshold.
std::string SmartThresholdsPage(const std::vector<std::pair<unsigned char, unsigned char>> &idThresholds)
{
    std::string page(kPage, '\0');
    page[0] = 0x10;
    for (size_t i = 0; i < idThresholds.size() && i < 30; ++i) {
        page[2 + 12 * i] = static_cast<char>(idThresholds[i].first);
        page[2 + 12 * i + 1] = static_cast<char>(idThresholds[i].second);
    }
    SealChecksum(page);
    return page;
}

std::string IdentifyPage(const std::string &serial, const std::string &firmware, const std::string &model, bool packet)
{
    std::string page(kPage, '\0');
    // Word 0: a fixed ATA disk, or an ATAPI device (top bit set).
    page[0] = packet ? '\x80' : '\x40';
    page[1] = packet ? '\x85' : '\x00';
    // Byte offsets 20, 46 and 54 are words 10, 23 and 27 of the page, with 20, 8 and 40 bytes for
    // serial, firmware and model.
    PutAtaText(page, 20, 20, serial);
    PutAtaText(page, 46, 8, firmware);
    PutAtaText(page, 54, 40, model);
    page[510] = '\xA5';
    SealChecksum(page);
    return page;
}

void AddDisk(const Disk &disk)
{
    RequireSandboxForDisks();
    std::string dev = "/dev/" + disk.name;
    // Removing the node first also clears a socket left by MissingDisk, which open would refuse.
    unlink(dev.c_str());
    int fd = open(dev.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(disk.sizeBytes)) != 0) {
        throw std::runtime_error("cannot create the disk image " + dev + ": " + strerror(errno));
    }
    close(fd);

    // sysfs as a 2.6 kernel lays it out: the disk's device below its SCSI
    // host, which links to its class entry "scsi_host:hostN".
    int letter = disk.name.size() > 2 ? disk.name[2] - 'a' : 0;
    // The third letter of the name numbers the disk: "sdb" gives 1, which is also the host when
    // disk.host is negative, so its device folder is "host1/target1:0:1/1:0:1:0". Names of two
    // characters or fewer count as 0.
    int host = disk.host >= 0 ? disk.host : letter;
    std::string h = std::to_string(host), t = std::to_string(letter);
    std::string hostDir = "/sys/devices/platform/" + disk.driver + "/host" + h;
    std::string deviceDir = hostDir + "/target" + h + ":0:" + t + "/" + h + ":0:" + t + ":0";
    std::string classDir = "/sys/class/scsi_host/host" + h;
    WriteFile(classDir + "/proc_name", disk.driver + "\n");
    Symlink(classDir, hostDir + "/scsi_host:host" + h);
    WriteFile(deviceDir + "/state", disk.state + "\n");
    WriteFile(deviceDir + "/model", disk.model + "\n");
    std::string blockDir = "/sys/block/" + disk.name;
    MakeDirs(blockDir);
    Symlink(deviceDir, blockDir + "/device");
    // The size is given in 512-byte sectors, so a 1 GiB image shows "2097152".
    WriteFile(blockDir + "/size", std::to_string(disk.sizeBytes / 512) + "\n");

    std::string emu = EmuDir(dev);
    // Clearing the folder drops state left by an earlier disk of the same name, such as its ATA
    // log or power setting.
    RemoveTree(emu);
    MakeDirs(emu, 0700);
    // A USB disk keeps an empty emulation folder and gets no controller, identify or SMART files.
    if (disk.driver == "usb-storage") {
        return;
    }
    WriteFile(emu + "/controller", disk.driver == "mvSata" ? "mvSata\n" : "libata\n", 0600);
    // An identify page given with the disk is used as it is; otherwise one is built from its
    // serial, firmware and model.
    WriteFile(emu + "/identify",
              disk.identify.empty() ? IdentifyPage(disk.serial, disk.firmware, disk.model) : disk.identify, 0600);
    if (!disk.smartValues.empty()) {
        WriteFile(emu + "/smart_values", disk.smartValues, 0600);
    }
    if (!disk.smartThresholds.empty()) {
        WriteFile(emu + "/smart_thresholds", disk.smartThresholds, 0600);
    }
    WriteFile(emu + "/smart_enabled", disk.smartEnabled ? "1\n" : "0\n", 0600);
}

Disk HealthyDisk(const std::string &name)
{
    Disk disk;
    disk.name = name;
    // The serial carries the name, so "sda" gets "WD-WCAV5sda" and each disk's serial differs.
    disk.serial = "WD-WCAV5" + name;
    disk.smartValues = SmartValuesPage({
        {1, 200, 200, 0},
        {3, 175, 172, 4250},
        {5, 200, 200, 0},
        {9, 88, 88, 9104},
        {12, 100, 100, 421},
        {194, 112, 103, 38ULL | (20ULL << 16) | (45ULL << 32)}, // now 38, lowest 20, highest 45
        {197, 200, 200, 0},
    });
    disk.smartThresholds = SmartThresholdsPage({{1, 51}, {3, 21}, {5, 140}, {9, 0}, {12, 0}, {194, 0}, {197, 0}});
    return disk;
}

Disk FailingDisk(const std::string &name)
{
    // Keeps the healthy disk's thresholds, so some values now fall below them: attribute 5 at 3
    // against 140 and attribute 1 at 40 against 51.
    Disk disk = HealthyDisk(name);
    disk.serial = "WD-WMAZA" + name;
    disk.smartValues = SmartValuesPage({
        {1, 40, 30, 123456},
        {3, 170, 168, 4300},
        {5, 3, 3, 2000},
        {9, 21, 21, 57800},
        {12, 99, 99, 1312},
        {194, 95, 80, 52ULL | (18ULL << 16) | (61ULL << 32)},
        {197, 180, 180, 120},
    });
    return disk;
}

Disk UsbDisk(const std::string &name)
{
    // Sets no serial or SMART data; AddDisk returns for "usb-storage" before writing any emulation
    // files.
    Disk disk;
    disk.name = name;
    disk.driver = "usb-storage";
    disk.sizeBytes = 16008609792ULL;
    disk.model = "Flash Disk";
    return disk;
}

Appliance StorageAppliance()
{
    Appliance appliance;
    appliance.defaultsInfo.insert(
        {{"internalportcfg", "f"}, {"usbportcfg", "30"}, {"esataportcfg", "40"}, {"cacheportcfg", "80"}});
    return appliance;
}

void AddStorageDisks()
{
    LayOut(StorageAppliance());
    AddDisk(HealthyDisk("sda"));
    AddDisk(FailingDisk("sdb"));
    AddDisk(UsbDisk("sde"));
}

void PortMultiplier(int host, const std::string &deviceList)
{
    RequireSandboxForDisks();
    // The list is written quoted: "0 1" gives qorv_device_list="0 1" in that host's class folder.
    WriteFile("/sys/class/scsi_host/host" + std::to_string(host) + "/qorv_pm_info",
              "qorv_device_list=\"" + deviceList + "\"\n");
}

namespace
{

void PutLe32(std::string &sector, size_t offset, unsigned long long value)
{
    // Only the low 32 bits are kept, low byte first: 2048 is stored as 00 08 00 00.
    for (int b = 0; b < 4; ++b) {
        sector[offset + b] = static_cast<char>((value >> (8 * b)) & 0xFF);
    }
}

// A boot record holding up to four entries, each start relative to `base`.
std::string BootRecord(const std::vector<Partition> &entries, unsigned long long base)
{
    std::string sector(kPage, '\0');
    // Each entry is 16 bytes from offset 446, with the type at +4, the start at +8 and the size at
    // +12; entries past the fourth are dropped, and 0x55, 0xAA close the sector.
    for (size_t i = 0; i < entries.size() && i < 4; ++i) {
        size_t off = 446 + 16 * i;
        sector[off + 4] = static_cast<char>(entries[i].type);
        PutLe32(sector, off + 8, entries[i].start - base);
        PutLe32(sector, off + 12, entries[i].size);
    }
    sector[510] = '\x55';
    sector[511] = '\xAA';
    return sector;
}

} // namespace

void WriteAt(const std::string &path, unsigned long long offset, const std::string &bytes)
{
    RequireSandboxForDisks();
    // Opened without O_CREAT, so the file must already exist, as AddDisk or AddPartition leave it.
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 ||
        pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot write into " + path + ": " + strerror(errno));
    }
    close(fd);
}

void WritePartitionTable(const std::string &devPath, const std::vector<Partition> &primaries,
                         const std::vector<Partition> &logicals)
{
    // Primary starts stay absolute sectors, since the master record's base is 0.
    WriteAt(devPath, 0, BootRecord(primaries, 0));
    if (logicals.empty()) {
        return;
    }
    const Partition *extended = nullptr;
    for (const Partition &p : primaries) {
        if (p.type == 0x05) {
            extended = &p;
            break;
        }
    }
    if (!extended) {
        throw std::runtime_error("logical partitions need an extended partition");
    }
    // Each logical gets its own record, the first at the extended start and each later one in the
    // sector before its partition. Extended at 100, logicals at 101 (50 sectors) and 152 (30): the
    // record at 100 holds start 1, size 50 and a link at 51, size 31; the one at 151 holds start
    // 1, size 30.
    for (size_t i = 0; i < logicals.size(); ++i) {
        unsigned long long ebr = i == 0 ? extended->start : logicals[i].start - 1;
        std::vector<Partition> entries = {{logicals[i].start, logicals[i].size, logicals[i].type}};
        if (i + 1 < logicals.size()) {
            unsigned long long next = logicals[i + 1].start - 1;
            // The link's start counts from the extended partition, not from this record.
            entries.push_back({next - extended->start + ebr, logicals[i + 1].size + 1, 0x05});
        }
        WriteAt(devPath, ebr * kPage, BootRecord(entries, ebr));
    }
}

void AddPartition(const std::string &name, unsigned long long sizeBytes)
{
    RequireSandboxForDisks();
    std::string dev = "/dev/" + name;
    unlink(dev.c_str());
    int fd = open(dev.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(sizeBytes)) != 0) {
        throw std::runtime_error("cannot create the partition image " + dev + ": " + strerror(errno));
    }
    close(fd);
}

void MissingDisk(const std::string &devPath)
{
    // The kernel refuses to open a socket node with ENXIO, just as it does a
    // disk node whose disk is gone.
    RequireSandboxForDisks();
    unlink(devPath.c_str());
    int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr {
    };
    addr.sun_family = AF_UNIX;
    // sun_path must hold the path and its NUL, so a path as long as the field is refused.
    if (sock < 0 || devPath.size() >= sizeof(addr.sun_path)) {
        throw std::runtime_error("cannot make the missing disk " + devPath);
    }
    memcpy(addr.sun_path, devPath.c_str(), devPath.size() + 1);
    int rc = bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
    close(sock);
    if (rc != 0) {
        throw std::runtime_error("cannot make the missing disk " + devPath + ": " + strerror(errno));
    }
}

std::vector<std::string> AtaCommands(const std::string &devPath)
{
    std::vector<std::string> commands;
    // Each line of the disk's "ata.log" in its emulation folder becomes one entry, in file order.
    std::istringstream in(ReadFile(EmuDir(devPath) + "/ata.log"));
    std::string line;
    while (std::getline(in, line)) {
        commands.push_back(line);
    }
    return commands;
}

void SetDiskPower(const std::string &devPath, unsigned char power)
{
    // Stored as Hex2 text, so power 0x80 writes "0x80\n".
    WriteFile(EmuDir(devPath) + "/power", Hex2(power), 0600);
}

} // namespace fixture
