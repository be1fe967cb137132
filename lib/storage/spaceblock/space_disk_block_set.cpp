// Writes one super block on every disk of a list. All disks are checked
// and opened before the first is written, so a list naming the boot device
// or a disk that is gone leaves every disk as it was, never a space whose
// disks disagree. A write that fails part way is logged with the disks
// that already hold the new block.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_spaceblock.h"
#include "qorv_spaceblock_int.h"

namespace
{

struct OpenDisk {
    std::string szRaw;
    FdGuard fd;
};

bool WritePart(int fd, const std::string &part)
{
    ssize_t ret = PLATWrite(fd, part.data(), part.size());
    if (ret != static_cast<ssize_t>(part.size())) {
        QLIB_LOGERR("Failed to write string: ret = %d(total should be %d), errno=%m", static_cast<int>(ret),
                    static_cast<int>(part.size()));
        return false;
    }
    return true;
}

// Puts the image on one open disk; false after logging what failed.
bool WriteDisk(const OpenDisk &disk, const spaceblock::BlockImage &image)
{
    if (lseek(disk.fd.fd, QORV_BLOCK_OFFSET, SEEK_SET) != QORV_BLOCK_OFFSET) {
        QLIB_LOGERR("lseek failed: %s,  msg:%m", disk.szRaw.c_str());
        return false;
    }
    if (!WritePart(disk.fd.fd, image.head)) {
        QLIB_LOGERR("failed to write qorvblock into %s", disk.szRaw.c_str());
        return false;
    }
    if (!WritePart(disk.fd.fd, image.space)) {
        QLIB_LOGERR("failed to write space info into disk qorvblock");
        return false;
    }
    if (!WritePart(disk.fd.fd, image.lvm)) {
        QLIB_LOGERR("failed to write LVM info into disk qorvblock");
        return false;
    }
    // The block is what finds the space again after the system's files are
    // lost: it must be on the disk, not in a cache, before we go on.
    if (fdatasync(disk.fd.fd) != 0 && errno != EINVAL && errno != EROFS) {
        QLIB_LOGERR("failed to write qorvblock into %s", disk.szRaw.c_str());
        return false;
    }
    return true;
}

} // namespace

int QORVSpaceDiskBlockSet(PQLIBSZLIST pslDisks, const QORV_BLOCK *pBlock)
{
    if (!pslDisks || !pBlock) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    spaceblock::BlockImage image;
    if (!spaceblock::BlockPack(pBlock, image)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }

    std::vector<std::unique_ptr<OpenDisk>> disks;
    for (uint32_t i = 0; i < pslDisks->nItem; ++i) {
        const char *szDisk = QLIBCSzListGet(pslDisks, static_cast<int>(i));
        if (!szDisk || !*szDisk) {
            QLIB_LOGERR("BAD PARAMETERS");
            continue;
        }
        if (spaceblock::DiskUsedWholeByMdAbove100(szDisk)) {
            continue;
        }
        auto disk = std::make_unique<OpenDisk>();
        if (!spaceblock::RawDiskPath(szDisk, disk->szRaw) || !spaceblock::DiskPortUsable(disk->szRaw.c_str())) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
        disk->fd.fd = open(disk->szRaw.c_str(), O_WRONLY | O_CLOEXEC);
        if (disk->fd.fd < 0) {
            QLIB_LOGERR("Failed to open path: %s, errno=%m", disk->szRaw.c_str());
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        disks.push_back(std::move(disk));
    }

    std::string szWritten;
    for (const auto &disk : disks) {
        if (!WriteDisk(*disk, image)) {
            QLIB_LOGERR("qorvblock written on [%s] only, not on %s and the disks after it", szWritten.c_str(),
                        disk->szRaw.c_str());
            QLIB_ERR_SET(ERR_WRITE);
            return -1;
        }
        szWritten += szWritten.empty() ? disk->szRaw : " " + disk->szRaw;
    }
    return 0;
}
