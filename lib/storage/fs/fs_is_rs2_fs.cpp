// Tells whether a partition carries the RS2 file system, by the signature
// its format writes into sector 128.
#include <cstring>

#include "qorv_disk.h"
#include "qorv_fs.h"

namespace
{

constexpr uint64_t kSignatureSector = 128;
constexpr size_t kSignatureOffset = 52;
constexpr char kSignature[] = "QoRvRs2Fs";

} // namespace

int QORVFSIsRs2Fs(const char *szPart)
{
    unsigned char sector[DISK_SECTOR_SIZE];
    if (!szPart || QORVReadOneSectorFromDev(szPart, kSignatureSector, sector) != 0) {
        return 0;
    }
    return memcmp(sector + kSignatureOffset, kSignature, sizeof(kSignature) - 1) == 0 ? 1 : 0;
}
