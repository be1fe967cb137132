// Fills a volume node from the file system mounted at a mount point.
#include <cstdio>

#include "qlib_err.h"
#include "qorv_mountvol.h"
#include "qorv_mountvol_int.h"

// Returns 0 with the node filled, or -1 with the error set; on -1 the node is untouched, except
// that the no-information case clears blWritable.
int MountVolInfoFromFS(const char *szMountPoint, const QORVVOLPATH *pVolPath, QORVVOLINFOLIST *pNode)
{
    if (!szMountPoint || !pVolPath || !pNode) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FS_INFO *pFS = nullptr;
    int ret = FSInfoGet(szMountPoint, &pFS);
    if (ret < 0) {
        QLIB_LOGERR("Failed to FSInfoGet (%s)", szMountPoint);
        QLIB_ERR_SET(QORV_MOUNTVOL_ERR_NO_VOLUME);
        return -1;
    }
    if (ret == 0 || !pFS) {
        FSInfoFree(pFS);
        pNode->blWritable = 0;
        QLIB_ERR_SET(QORV_MOUNTVOL_ERR_NO_VOLUME);
        return -1;
    }
    // pNext is left as it was; QORVMountVolInfoGet clears it itself.
    pNode->nNumber = pVolPath->nNumber;
    pNode->nKind = pVolPath->nKind;
    pNode->nContainer = 8;
    pNode->nFSType = pFS->nFSType;
    pNode->ullAvailBytes = pFS->ullAvailBytes;
    pNode->ullTotalBytes = pFS->ullTotalBytes;
    mountvol::CopyCut(pNode->szDevice, sizeof(pNode->szDevice), pFS->szDevice);
    pNode->blMounted = 1;
    mountvol::CopyCut(pNode->szVolPath, sizeof(pNode->szVolPath), szMountPoint);
    // Only FS_STATE_RW counts as writable; every other state, not just read-only, leaves 0.
    pNode->blWritable = pFS->nState == FS_STATE_RW ? 1 : 0;
    FSInfoFree(pFS);
    return 0;
}
