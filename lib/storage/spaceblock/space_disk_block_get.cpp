// Reads the super block of one disk. Reading never changes the disk.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_spaceblock.h"
#include "qorv_spaceblock_int.h"

int QORVSpaceDiskBlockGet(const char *szDisk, QORV_BLOCK *pBlock)
{
    if (!szDisk || !pBlock) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The port is checked before the reset, so a refused disk leaves pBlock untouched.
    if (!spaceblock::DiskPortUsable(szDisk)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The reset zeroes every field, so fields a shorter version lacks read as zero and the UUID
    // list holds only this disk's entries. The reset may allocate the list, and that allocation
    // can fail.
    QORVSpaceBlockReset(pBlock);
    if (!pBlock->pslRaidUuids) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    std::string szRaw;
    if (!spaceblock::RawDiskPath(szDisk, szRaw)) {
        QLIB_LOGERR("bad paramters: disk path: %s", szDisk);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FdGuard disk(open(szRaw.c_str(), O_RDONLY | O_CLOEXEC));
    if (disk.fd < 0) {
        QLIB_LOGERR("Failed to open path: %s, errno=%m", szRaw.c_str());
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // The block sits at a fixed offset; any lseek result other than that offset is a failure.
    if (lseek(disk.fd, QORV_BLOCK_OFFSET, SEEK_SET) != QORV_BLOCK_OFFSET) {
        QLIB_LOGERR("lseek failed: %s,  msg:%m", szRaw.c_str());
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    // BlockRead's result is returned as it stands: 1 found, 0 none, -1 failure.
    return spaceblock::BlockRead(disk.fd, szRaw.c_str(), pBlock);
}
