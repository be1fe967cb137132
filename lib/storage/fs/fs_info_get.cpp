// The facts of one mount point.
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_fs.h"

// Returns FSInfoGetAll's count: 1 when the mount point was found, 0 when it was not, -1 on
// failure. With 0, *ppFSInfo is set to null.
int FSInfoGet(const char *szMountPoint, FS_INFO **ppFSInfo)
{
    if (!szMountPoint || !ppFSInfo) {
        QLIB_LOGERR("bad parameter");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    if (!psl || QLIBCSzListPush(&psl, szMountPoint) < 0) {
        QLIBCSzListFree(psl);
        QLIB_LOGERR("FSInfoGetAll(): rgpFSInfo is NULL");
        return -1;
    }
    FS_INFO **rgpFSInfo = nullptr;
    int nCount = FSInfoGetAll(psl, &rgpFSInfo);
    QLIBCSzListFree(psl);
    // A failed FSInfoGetAll leaves rgpFSInfo null.
    if (!rgpFSInfo) {
        QLIB_LOGERR("FSInfoGetAll(): rgpFSInfo is NULL");
        return -1;
    }
    *ppFSInfo = rgpFSInfo[0];
    free(rgpFSInfo);
    return nCount;
}
