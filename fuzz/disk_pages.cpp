// Feeds arbitrary disk contents to the binary readers of the disk and
// file-system families: the MBR and its chain of extended boot records,
// the ext super block, the RS2 signature sector and the backup-disk mark.
// The input is the disk from sector 0 on; the readers of fixed sectors get
// it through a stand-in device file.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../tools/standins/sfdisk/mbr.h"
#include "qorv_disk.h"
#include "qorv_fs.h"

namespace
{

constexpr const char kDisk[] = "/dev/fuzzdisk";

bool ReadSector(const uint8_t *data, size_t size, uint64_t index, uint8_t *sector)
{
    if (index >= size / mbr::kSector) {
        return false;
    }
    memcpy(sector, data + index * mbr::kSector, mbr::kSector);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t sector0[mbr::kSector] = {};
    memcpy(sector0, data, size < sizeof(sector0) ? size : sizeof(sector0));
    mbr::Entry primaries[4];
    if (mbr::Primaries(sector0, primaries)) {
        for (const mbr::Entry &p : primaries) {
            if (mbr::IsExtended(p.type)) {
                auto read = [&](uint64_t index, uint8_t *sector) { return ReadSector(data, size, index, sector); };
                mbr::Logicals(p, read);
            }
        }
    }

    // The same bytes as a device: the super block at 1024, the RS2 sector
    // 128 and the mark sector 16064 each start from the input's beginning.
    int fd = open(kDisk, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return 0;
    }
    bool ok = ftruncate(fd, (DISK_BACKUP_MARK_SECTOR + 1) * DISK_SECTOR_SIZE) == 0;
    for (off_t offset : {off_t{1024}, off_t{128 * 512}, off_t{DISK_BACKUP_MARK_SECTOR} * 512}) {
        size_t cb = size < 1024 ? size : 1024;
        ok = ok && pwrite(fd, data, cb, offset) == static_cast<ssize_t>(cb);
    }
    close(fd);
    if (ok) {
        QORVFSGetExtType(kDisk);
        QORVFSIsRs2Fs(kDisk);
        unsigned char sector[DISK_SECTOR_SIZE];
        QORVDiskBackupMarkCheck(kDisk, sector);
    }
    FSLeBytesToInt(data, static_cast<int>(size % 8));
    return 0;
}
