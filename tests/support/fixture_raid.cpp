// md arrays for the storage tests (see fixture_raid.h and
// lib/platform/plat_md_emu.cpp for the emulation state they write).
#include "fixture_raid.h"

#include <endian.h>
#include <fcntl.h>
#include <ftw.h>
#include <glob.h>
#include <linux/raid/md_p.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>

#include "fixture.h"
#include "fixture_internal.h"
#include "platform.h"

namespace fixture
{

namespace
{

constexpr unsigned long long kDataOffsetSectors = 2048; // 1 MiB before the data, as mdadm leaves
constexpr unsigned long long kSuperOffsetSectors = 8;   // version 1.2: 4 KiB from the start
// A fixed creation time keeps superblocks the same from run to run; the update time is written 100
// later.
constexpr uint64_t kCreated = 1700000000;
// Role table entries for members that hold no data slot.
constexpr uint16_t kRoleSpare = 0xFFFF;
constexpr uint16_t kRoleFaulty = 0xFFFE;

void RequireSandboxForRaid()
{
    if (!InSandbox()) {
        fprintf(stderr, "fixture: refusing to touch appliance paths outside the sandbox\n");
        abort();
    }
}

// Removes a tree in-process: arrays are laid out often, and a child
// process per removal costs more than the removal.
void RemoveAll(const std::string &path)
{
    // FTW_DEPTH hands over a folder's entries before the folder, so remove finds the folder empty;
    // FTW_PHYS removes links themselves rather than what they point at. Failures are not reported.
    nftw(
        path.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return remove(p) == 0 ? 0 : 0; }, 16,
        FTW_DEPTH | FTW_PHYS);
}

void RemoveMatching(const std::string &pattern)
{
    glob_t found{};
    // No match or an error leaves nothing to remove; globfree runs either way.
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            RemoveAll(found.gl_pathv[i]);
        }
    }
    globfree(&found);
}

void SparseFile(const std::string &path, unsigned long long sizeBytes)
{
    // Unlinking first replaces a link at the path instead of following it; ftruncate sets the size
    // without writing data, so large images take little space.
    unlink(path.c_str());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(sizeBytes)) != 0) {
        throw std::runtime_error("cannot create the image " + path + ": " + strerror(errno));
    }
    close(fd);
}

// Writes a file without replacing it, so a bind mount of it shows the text.
void WriteInPlace(const std::string &path, const std::string &text)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot write " + path + ": " + strerror(errno));
    }
    close(fd);
}

unsigned long long ArrayBytes(const RaidArray &a)
{
    // Gives the usable size of the array, e.g. raid5 of 4 disks with 1024 KiB components gives 3 ×
    // 1048576 = 3145728 bytes. raid10 uses half the disks rounded down, raid1 one component, and a
    // negative disk count gives 0.
    unsigned long long component = a.componentKiB * 1024;
    unsigned long long n = a.raidDisks > 0 ? static_cast<unsigned long long>(a.raidDisks) : 0;
    switch (a.level) {
    case 1:
        return component;
    case 5:
        return n > 1 ? (n - 1) * component : 0;
    case 6:
        return n > 2 ? (n - 2) * component : 0;
    case 10:
        return n / 2 * component;
    default: // raid0, linear and the rest: every member holds data
        return n * component;
    }
}

bool Contains(const std::string &text, const char *word)
{
    return text.find(word) != std::string::npos;
}

std::string SlotOf(const RaidArray &a, size_t index)
{
    const RaidMember &m = a.members[index];
    // An empty slot means the member's index, e.g. the third member sits in slot 2.
    return m.slot.empty() ? std::to_string(index) : m.slot;
}

uint16_t RoleOf(const RaidArray &a, size_t index)
{
    const RaidMember &m = a.members[index];
    // Faulty wins over any slot, "none" makes a spare, and any other slot must be a number, which
    // is taken as the role.
    if (Contains(m.state, "faulty")) {
        return kRoleFaulty;
    }
    std::string slot = SlotOf(a, index);
    if (slot == "none") {
        return kRoleSpare;
    }
    return static_cast<uint16_t>(std::stoi(slot));
}

void UuidBytes(const std::string &uuid, uint8_t out[16])
{
    std::string hex;
    // Only hex digits are kept, so separators of any kind are skipped; the 32 digits become 16
    // bytes in order, two digits each.
    for (char c : uuid) {
        if (isxdigit(static_cast<unsigned char>(c))) {
            hex += c;
        }
    }
    if (hex.size() != 32) {
        throw std::runtime_error("a RAID UUID needs 32 hex digits: " + uuid);
    }
    for (size_t i = 0; i < 16; ++i) {
        out[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    }
}

void WriteState(const RaidArray &a)
{
    std::string dir = EmuDir("/dev/md" + std::to_string(a.md));
    // The array's emulation folder is rebuilt, so nothing of an earlier layout with the same
    // number remains; a stopped array keeps only the empty folder.
    RemoveAll(dir);
    MakeDirs(dir);
    std::string info = dir + "/array_info";
    if (!a.running) {
        unlink(info.c_str());
        return;
    }
    int active = 0, spare = 0, failed = 0;
    // Members are counted by their state text, faulty first, then in_sync, then spare; a state
    // with none of these words counts nowhere.
    for (const RaidMember &m : a.members) {
        if (Contains(m.state, "faulty")) {
            ++failed;
        } else if (Contains(m.state, "in_sync")) {
            ++active;
        } else if (Contains(m.state, "spare")) {
            ++spare;
        }
    }
    // A component size above 0x7FFFFFFF KiB is written as -1.
    long long sizeKiB = a.componentKiB > 0x7FFFFFFFULL ? -1 : static_cast<long long>(a.componentKiB);
    std::string text = "major_version " + std::to_string(a.sbMajor) + "\n" + "minor_version " +
                       std::to_string(a.sbMinor) + "\n" + "level " + std::to_string(a.level) + "\n" + "size " +
                       std::to_string(sizeKiB) + "\n" + "nr_disks " + std::to_string(a.members.size()) + "\n" +
                       "raid_disks " + std::to_string(a.raidDisks) + "\n" + "md_minor " + std::to_string(a.md) + "\n" +
                       "active_disks " + std::to_string(active) + "\n" + "working_disks " +
                       std::to_string(active + spare) + "\n" + "failed_disks " + std::to_string(failed) + "\n" +
                       "spare_disks " + std::to_string(spare) + "\n";
    WriteFile(info, text);
    WriteFile(dir + "/array_status", std::to_string(a.driverStatus) + "\n");
    // Sync status is written after the folder was rebuilt, since the rebuild erased it.
    SetRaidSync(a.md, a.syncActivity, a.syncDone, a.syncTotal);
}

RaidArray OfDisks(int md, int level, const std::string &disks, int part)
{
    RaidArray a;
    a.md = md;
    a.level = level;
    a.raidDisks = static_cast<int>(disks.size());
    // One member per letter, in slot order: "abcd" with part 3 gives sda3 to sdd3 and raid_disks
    // 4. The UUID is built from md, level and part, so such arrays differ in it.
    for (char letter : disks) {
        RaidMember member;
        member.name = std::string("sd") + letter + std::to_string(part);
        a.members.push_back(member);
    }
    char uuid[64];
    snprintf(uuid, sizeof(uuid), "%08x:%08x:%08x:%08x", 0x5eed0000u + static_cast<unsigned>(md),
             0x10000000u + static_cast<unsigned>(level + 1), 0x20000000u + static_cast<unsigned>(part), 0x30303030u);
    a.uuid = uuid;
    return a;
}

} // namespace

unsigned long long RaidMemberBytes(const RaidArray &array)
{
    // The 1 MiB before the data plus the component, e.g. a 1024 KiB component gives 2097152 bytes.
    return kDataOffsetSectors * 512 + array.componentKiB * 1024;
}

void WriteRaidSuperblock(const std::string &devPath, const RaidArray &a, size_t index)
{
    RequireSandboxForRaid();
    // max_dev covers every member and every raid slot, with at least 1; the record and its role
    // table of 2 bytes per device must fit the 4 KiB block.
    size_t maxDev = std::max<size_t>({a.members.size(), static_cast<size_t>(std::max(a.raidDisks, 0)), 1});
    std::string block(4096, '\0');
    if (sizeof(mdp_superblock_1) + 2 * maxDev > block.size()) {
        throw std::runtime_error("too many members for one superblock");
    }
    mdp_superblock_1 sb{};
    sb.magic = htole32(MD_SB_MAGIC);
    sb.major_version = htole32(1);
    UuidBytes(a.uuid, sb.set_uuid);
    std::string name = a.name.empty() ? "box:" + std::to_string(a.md) : a.name;
    strncpy(sb.set_name, name.c_str(), sizeof(sb.set_name));
    sb.ctime = htole64(kCreated);
    sb.level = htole32(static_cast<uint32_t>(a.level));
    sb.layout = htole32(a.level == 5 || a.level == 6 ? 2 : a.level == 10 ? 0x102 : 0);
    // Superblock sizes count 512-byte sectors, hence KiB × 2.
    sb.size = htole64(a.componentKiB * 2);
    sb.chunksize = htole32(a.level == 1 || a.level == -1 ? 0 : 128);
    sb.raid_disks = htole32(static_cast<uint32_t>(a.raidDisks));
    sb.data_offset = htole64(kDataOffsetSectors);
    sb.data_size = htole64(a.componentKiB * 2);
    sb.super_offset = htole64(kSuperOffsetSectors);
    sb.dev_number = htole32(static_cast<uint32_t>(index));
    for (size_t i = 0; i < 16; ++i) {
        // Member UUID bytes are derived from the member index.
        sb.device_uuid[i] = static_cast<uint8_t>(0x80 + 16 * index + i);
    }
    sb.utime = htole64(kCreated + 100);
    sb.events = htole64(a.events);
    sb.resync_offset = htole64(~0ULL);
    sb.max_dev = htole32(static_cast<uint32_t>(maxDev));
    memcpy(block.data(), &sb, sizeof(sb));
    for (size_t i = 0; i < a.members.size(); ++i) {
        uint16_t role = htole16(RoleOf(a, i));
        memcpy(block.data() + sizeof(sb) + 2 * i, &role, 2);
    }
    // Slots past the members are spares, e.g. raid0 with raid_disks 2 and one member gets roles 0
    // and 0xFFFF.
    for (size_t i = a.members.size(); i < maxDev; ++i) {
        uint16_t role = htole16(kRoleSpare);
        memcpy(block.data() + sizeof(sb) + 2 * i, &role, 2);
    }
    // The checksum mdadm and the kernel verify: 32-bit words of the record
    // and its role table summed in 64 bits, the carry folded back in.
    uint64_t sum = 0;
    // sb_csum is still zero from sb{} while summing, as the sum requires. With an odd number of
    // roles the table ends on a half word, which is added on its own.
    size_t cb = sizeof(sb) + 2 * maxDev;
    for (size_t off = 0; off + 4 <= cb; off += 4) {
        uint32_t word;
        memcpy(&word, block.data() + off, 4);
        sum += le32toh(word);
    }
    if (cb % 4 == 2) {
        uint16_t half;
        memcpy(&half, block.data() + cb - 2, 2);
        sum += le16toh(half);
    }
    uint32_t csum = htole32(static_cast<uint32_t>((sum & 0xFFFFFFFF) + (sum >> 32)));
    memcpy(block.data() + offsetof(mdp_superblock_1, sb_csum), &csum, 4);
    // The block is written 8 sectors (4096 bytes) into the member image, where version 1.2 places
    // it.
    WriteAt(devPath, kSuperOffsetSectors * 512, block);
}

void AddRaid(const RaidArray &a)
{
    RequireSandboxForRaid();
    std::string md = "md" + std::to_string(a.md);
    // A stopped array gets an empty device file, a running one its usable size.
    SparseFile("/dev/" + md, a.running ? ArrayBytes(a) : 0);

    std::string sysMd = "/sys/block/" + md + "/md";
    RemoveAll("/sys/block/" + md);
    MakeDirs(sysMd);
    WriteFile(sysMd + "/component_size", std::to_string(a.componentKiB) + "\n");
    for (size_t i = 0; i < a.members.size(); ++i) {
        const RaidMember &m = a.members[i];
        std::string dir = sysMd + "/dev-" + m.name;
        WriteFile(dir + "/state", m.state + "\n");
        WriteFile(dir + "/slot", SlotOf(a, i) + "\n");
        std::string dev = "/dev/" + m.name;
        // With a UUID each member image is made anew and given its superblock; without one an
        // existing device is kept, so a test may lay out its own contents first.
        if (!a.uuid.empty()) {
            SparseFile(dev, RaidMemberBytes(a));
            WriteRaidSuperblock(dev, a, i);
        } else if (!Exists(dev)) {
            SparseFile(dev, RaidMemberBytes(a));
        }
    }
    WriteState(a);
}

void RemoveRaids()
{
    RequireSandboxForRaid();
    // Clears every md device, its sysfs and emulation state, scripted mdadm results and the
    // recorded mdadm calls.
    for (const char *pattern : {"/dev/md[0-9]*", "/dev/md_d*", "/sys/block/md*", PLAT_EMU_ROOT "/dev/md*",
                                PLAT_EMU_ROOT "/mdadm", "/run/fake/calls_sbin_mdadm"}) {
        RemoveMatching(pattern);
    }
    std::string standIn = BuildDir() + "/tools/standins/mdadm/standin_mdadm";
    WriteFile("/sbin/mdadm", ReadFile(standIn), 0755);
}

void SetRaidSync(int md, unsigned long long activity, unsigned long long done, unsigned long long total)
{
    RequireSandboxForRaid();
    // The status is three numbers on one line, e.g. "1 2048 122880\n".
    WriteFile(EmuDir("/dev/md" + std::to_string(md)) + "/sync_status",
              std::to_string(activity) + " " + std::to_string(done) + " " + std::to_string(total) + "\n");
}

RaidArray HealthyRaid5(int md, int part)
{
    return OfDisks(md, 5, "abcd", part);
}

RaidArray DegradedRaid1Resyncing(int md, int part)
{
    RaidArray a = OfDisks(md, 1, "ab", part);
    // The second member is spare while the resync runs, with 2048 of 122880 done.
    a.members[1].state = "spare";
    a.driverStatus = 1;
    a.syncActivity = 1;
    a.syncDone = 2048;
    a.syncTotal = 122880;
    return a;
}

RaidArray Raid0MissingMember(int md, int part)
{
    RaidArray a = OfDisks(md, 0, "c", part);
    // There is one member but raid_disks is 2, so the missing slot gets the spare role in the
    // superblock, and array_info shows nr_disks 1 with raid_disks 2.
    a.raidDisks = 2;
    return a;
}

RaidArray Raid10Array(int md, int part)
{
    RaidArray a = OfDisks(md, 10, "abcd", part);
    a.driverStatus = 1;
    return a;
}

RaidArray InactiveArray(int md)
{
    RaidArray a;
    a.md = md;
    // Not running: AddRaid gives it an empty device file, and WriteState leaves no array_info.
    a.running = false;
    a.members.clear();
    return a;
}

void ProcFile(const std::string &procPath, const std::string &text)
{
    RequireSandboxForRaid();
    // Bind mounts last as long as the process. The set records paths already bound, so a later
    // call only rewrites the source in place, which the mount shows. A failed mount is forgotten,
    // so the next call tries again.
    static std::set<std::string> bound;
    // The source takes the last part of the name, e.g. "/proc/partitions" is staged as
    // "/run/fixture/proc/partitions".
    std::string source = "/run/fixture/proc" + procPath.substr(procPath.rfind('/'));
    MakeDirs("/run/fixture/proc");
    WriteInPlace(source, text);
    if (bound.insert(procPath).second && mount(source.c_str(), procPath.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        bound.erase(procPath);
        throw std::runtime_error("cannot bind " + source + " over " + procPath + ": " + strerror(errno));
    }
}

void ProcPartitions(const std::vector<std::string> &names)
{
    std::string text = "major minor  #blocks  name\n\n";
    for (const std::string &name : names) {
        struct stat st {
        };
        stat(("/dev/" + name).c_str(), &st);
        // sd disks: 16 minors each, a partition's number added.
        unsigned disk = name.size() > 2 ? static_cast<unsigned>(name[2] - 'a') : 0;
        size_t digits = name.find_first_of("0123456789");
        unsigned part = digits == std::string::npos ? 0 : static_cast<unsigned>(atoi(name.c_str() + digits));
        char line[128];
        // Minors follow sd: 16 per disk plus the partition, e.g. sdb3 gives 1 × 16 + 3 = 19. A
        // name without digits gets partition 0, and blocks are the device file's size in KiB.
        snprintf(line, sizeof(line), "%4u %7u %10llu %s\n", 8u, disk * 16 + part,
                 static_cast<unsigned long long>(st.st_size) / 1024, name.c_str());
        text += line;
    }
    ProcFile("/proc/partitions", text);
}

std::string ProcDevicesText(int mdpMajor)
{
    std::string text = "Character devices:\n  1 mem\n  4 tty\n  5 /dev/tty\n 10 misc\n\nBlock devices:\n"
                       "  7 loop\n  8 sd\n  9 md\n 65 sd\n";
    // A negative major leaves the mdp line out.
    if (mdpMajor >= 0) {
        text += std::to_string(mdpMajor) + " mdp\n";
    }
    return text;
}

namespace
{

void MdadmScript(const char *request, const std::string &device, int code)
{
    RequireSandboxForRaid();
    std::string path = std::string(PLAT_EMU_ROOT) + "/mdadm/" + request;
    // Appends one "<device> <code>" line, so results for several devices gather in the order they
    // are set.
    WriteFile(path, ReadFile(path) + device + " " + std::to_string(code) + "\n");
}

} // namespace

void MdadmStopResult(const std::string &array, int code)
{
    MdadmScript("stop", array, code);
}

void MdadmZeroResult(const std::string &partition, int code)
{
    MdadmScript("zero", partition, code);
}

void MdadmHomeHost(const std::string &name)
{
    // Replaces the whole file with one HOMEHOST line.
    WriteFile("/etc/mdadm/mdadm.conf", "HOMEHOST " + name + "\n");
}

} // namespace fixture
