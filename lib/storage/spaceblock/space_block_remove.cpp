// Clears the super block of every disk of a space, so discovery no longer
// finds the space there.
#include <cerrno>

#include "qlib_err.h"
#include "qorv_spaceblock.h"

int QORVSpaceBlockRemove(const SPACE_INFO *pSpace)
{
    if (!pSpace) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQLIBSZLIST pslDisks = QLIBCSzListAlloc(512);
    if (!pslDisks) {
        QLIB_LOGERR("Failed to alloc space disks, errno=0x%X", static_cast<unsigned>(errno));
        return -1;
    }
    int ret = -1;
    if (QORVSpaceDiskEnum(pSpace, &pslDisks) <= 0) {
        QLIB_LOGERR("Failed to enum disks of space '%s'", pSpace->szPath);
    } else if (QORVSpaceDiskBlockRemove(pslDisks) != 0) {
        QLIB_LOGERR("Failed to remove qorv-block of space '%s'", pSpace->szPath);
    } else {
        ret = 0;
    }
    QLIBCSzListFree(pslDisks);
    return ret;
}
