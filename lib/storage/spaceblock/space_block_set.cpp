// Writes one super block on every disk of a space.
#include <cerrno>

#include "qlib_err.h"
#include "qorv_spaceblock.h"

int QORVSpaceBlockSet(const SPACE_INFO *pSpace, const QORV_BLOCK *pBlock)
{
    if (!pSpace || !pBlock) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Nothing can have been written yet, so an allocation failure leaves every disk as it was.
    PQLIBSZLIST pslDisks = QLIBCSzListAlloc(512);
    if (!pslDisks) {
        QLIB_LOGERR("Failed to alloc space disks, errno=0x%X", static_cast<unsigned>(errno));
        return -1;
    }
    int ret = -1;
    // An enumeration that finds zero disks also fails, so a space with no disks is never reported
    // as written.
    if (QORVSpaceDiskEnum(pSpace, &pslDisks) <= 0) {
        QLIB_LOGERR("Failed to enum disks of space '%s'", pSpace->szPath);
    } else if (QORVSpaceDiskBlockSet(pslDisks, pBlock) != 0) {
        QLIB_LOGERR("Failed to set disk block of space '%s'", pSpace->szPath);
    } else {
        ret = 0;
    }
    // The list is freed on each path after its allocation; ret stays -1 unless both steps succeed.
    QLIBCSzListFree(pslDisks);
    return ret;
}
