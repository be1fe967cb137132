// Stand-in for the appliance's "/sbin/sfdisk", of which the system uses one
// form: "sfdisk -l -uS -N<n> <disk>", which prints the one line of
// partition n in sectors:
//   <device> <start> <end> <sectors> <id in hex> <system>
// (an unused primary entry prints "0 - 0 0 Empty"). A disk that cannot be
// read, or a partition it does not have, prints nothing on standard output
// and ends with 1.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mbr.h"

namespace
{

// Prints the usage line on standard error and returns 1, which main passes on as its exit status,
// so any argument it cannot use ends the run with 1 and nothing on standard output.
int Usage()
{
    (void)fprintf(stderr, "usage: sfdisk -l -uS -N<partition> <device>\n");
    return 1;
}

// Maps the entry's type byte to the text of the last column. Any type not listed gives "Unknown",
// and 0 gives "Empty", which the line for an unused entry also uses.
const char *SystemName(uint8_t type)
{
    switch (type) {
    case 0x00:
        return "Empty";
    case 0x05:
        return "Extended";
    case 0x0B:
        return "W95 FAT32";
    case 0x0C:
        return "W95 FAT32 (LBA)";
    case 0x0F:
        return "W95 Ext'd (LBA)";
    case 0x07:
        return "HPFS/NTFS";
    case 0x82:
        return "Linux swap";
    case 0x83:
        return "Linux";
    case 0x85:
        return "Linux extended";
    case 0x8E:
        return "Linux LVM";
    case 0xFD:
        return "Linux raid autodetect";
    default:
        return "Unknown";
    }
}

// The device name of partition n as the kernel names it.
std::string PartitionName(const std::string &disk, int n)
{
    // A disk name ending in a digit gets a "p" before the number: "/dev/sda" with n=5 gives
    // "/dev/sda5", while "/dev/mmcblk0" with n=5 gives "/dev/mmcblk0p5".
    bool blDigitEnd = !disk.empty() && disk.back() >= '0' && disk.back() <= '9';
    return disk + (blDigitEnd ? "p" : "") + std::to_string(n);
}

} // namespace

int main(int argc, char **argv)
{
    // All four of "-l", "-uS", a partition number and a disk must be given, in any order, or the
    // check after the loop prints the usage line.
    bool blList = false, blSectors = false;
    int nPartition = 0;
    const char *szDisk = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-l") {
            blList = true;
        } else if (arg == "-uS") {
            blSectors = true;
        } else if (arg.rfind("-N", 0) == 0) {
            // "-N5" takes the number from the same argument, while a bare "-N" consumes the next
            // argument. A bare "-N" given last yields "", which the check below rejects.
            const char *szNumber = arg.size() > 2 ? argv[i] + 2 : (i + 1 < argc ? argv[++i] : "");
            char *end = nullptr;
            long n = strtol(szNumber, &end, 10);
            // Rejects an empty number, trailing text such as "5x", and anything outside 1..1000,
            // so "-N0" and "-N-1" end with the usage line.
            if (*szNumber == '\0' || *end != '\0' || n < 1 || n > 1000) {
                return Usage();
            }
            nPartition = static_cast<int>(n);
        } else if (arg[0] != '-' && !szDisk) {
            szDisk = argv[i];
        } else {
            return Usage();
        }
    }
    if (!blList || !blSectors || nPartition == 0 || !szDisk) {
        return Usage();
    }

    int fd = open(szDisk, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        (void)fprintf(stderr, "sfdisk: cannot open %s for reading: %s\n", szDisk, strerror(errno));
        return 1;
    }
    // Reads sector index at byte offset index * kSector. A short read or an error gives false. The
    // same reader is handed to mbr::Logicals.
    auto read = [fd](uint64_t index, uint8_t *sector) {
        return pread(fd, sector, mbr::kSector, static_cast<off_t>(index * mbr::kSector)) ==
               static_cast<ssize_t>(mbr::kSector);
    };
    uint8_t sector0[mbr::kSector];
    mbr::Entry primaries[4];
    // A sector 0 that cannot be read and one that mbr::Primaries rejects are reported alike and
    // end with 1.
    if (!read(0, sector0) || !mbr::Primaries(sector0, primaries)) {
        close(fd);
        (void)fprintf(stderr, "sfdisk: %s: unrecognized partition table type\n", szDisk);
        return 1;
    }
    mbr::Entry entry;
    bool blFound = false;
    // Partitions 1 to 4 always exist, even an unused entry, which then prints its "Empty" line.
    if (nPartition <= 4) {
        entry = primaries[nPartition - 1];
        blFound = true;
    } else {
        // Only the first extended primary is searched, then the loop stops. Partition n is logical
        // n-5: "-N7" needs at least three logicals there, or nothing is found.
        for (const mbr::Entry &p : primaries) {
            if (mbr::IsExtended(p.type)) {
                std::vector<mbr::Entry> logicals = mbr::Logicals(p, read);
                if (static_cast<size_t>(nPartition - 5) < logicals.size()) {
                    entry = logicals[nPartition - 5];
                    blFound = true;
                }
                break;
            }
        }
    }
    // The disk is closed before either outcome, so both the error path and the printing path leave
    // no descriptor open.
    close(fd);
    if (!blFound) {
        (void)fprintf(stderr, "sfdisk: %s: no partition %d\n", szDisk, nPartition);
        return 1;
    }
    std::string szName = PartitionName(szDisk, nPartition);
    if (entry.type == 0) {
        // An unused entry prints zeros and "-" in place of the sector numbers, whatever start and
        // size the entry holds.
        printf("%-12s %10d %10s %10d %3x  %s\n", szName.c_str(), 0, "-", 0, 0, SystemName(0));
    } else {
        // The end is the last sector inside the partition: start 2048 with 4096 sectors prints end
        // 6143. The type prints in hex, so 0x83 shows as "83".
        printf("%-12s %10llu %10llu %10llu %3x  %s\n", szName.c_str(), static_cast<unsigned long long>(entry.start),
               static_cast<unsigned long long>(entry.start + entry.size - 1),
               static_cast<unsigned long long>(entry.size), entry.type, SystemName(entry.type));
    }
    return 0;
}
