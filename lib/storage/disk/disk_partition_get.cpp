// Start, size and type of one partition of a disk, as the system's sfdisk
// lists it. The disk name comes from callers, so sfdisk gets it as one
// argument of a vector and never passes through a shell.
#include <cstdlib>
#include <string>
#include <vector>

#include "../qorv_storage_int.h"
#include "qorv_disk.h"

namespace
{

constexpr size_t kLineSize = 256;

} // namespace

uint64_t QORVDiskPartitionGet(int nPartition, const char *szDisk, uint64_t *pullStart, int *pnType)
{
    if (nPartition < 1 || !szDisk || !pullStart || !pnType) {
        return DISK_PARTITION_NONE;
    }
    std::string szOutput;
    std::vector<std::string> argv = {"/sbin/sfdisk", "-l", "-uS", "-N" + std::to_string(nPartition),
                                     std::string("/dev/") + storage::WithoutDev(szDisk)};
    if (storage::RunRead(argv, szOutput) < 0) {
        return DISK_PARTITION_NONE;
    }
    // The first line: device, start, end, sectors, type (hexadecimal), ...
    std::string szLine = szOutput.substr(0, szOutput.find('\n')).substr(0, kLineSize - 1);
    std::vector<std::string> tokens;
    for (size_t pos = szLine.find_first_not_of(" \t"); pos != std::string::npos;
         pos = szLine.find_first_not_of(" \t", pos)) {
        size_t end = szLine.find_first_of(" \t", pos);
        tokens.push_back(szLine.substr(pos, end - pos));
        pos = end;
    }
    if (tokens.size() < 5) {
        return DISK_PARTITION_NONE;
    }
    *pullStart = strtoull(tokens[1].c_str(), nullptr, 10);
    *pnType = static_cast<int>(strtol(tokens[4].c_str(), nullptr, 16));
    return strtoull(tokens[3].c_str(), nullptr, 10);
}
