// Tells whether anything is mounted at a folder or below it, so a folder
// is not moved or removed from under a mount. "/volume1" does not claim
// "/volume10".
#include "qlib_err.h"
#include "qorv_fs.h"
#include "qorv_fs_int.h"

int QORVFSHasMountPoint(const char *szFolder)
{
    if (!szFolder) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQLIBSZLIST psl = QLIBCSzListAlloc(1024);
    if (!psl) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    if (QORVFSPathEnum(nullptr, &psl) != 0) {
        QLIBCSzListFree(psl);
        QLIB_ERR_SET(ERR_MOUNT_LIST);
        return -1;
    }
    int rc = 0;
    for (uint32_t i = 0; i < psl->nItem && rc == 0; ++i) {
        const char *szMount = QLIBCSzListGet(psl, static_cast<int>(i));
        if (szMount && fs::AtOrBelow(szMount, szFolder)) {
            rc = 1;
        }
    }
    QLIBCSzListFree(psl);
    return rc;
}
