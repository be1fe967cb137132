// The rebuild progress of several arrays as one figure: done and total of
// the rebuilding arrays, and the total of those still waiting to rebuild,
// so the figure does not jump when a waiting array starts.
#include <fcntl.h>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_raid.h"

int QORVRaidRebuildProgressCaculate(PQLIBSZLIST pslPaths, uint64_t *pullDone, uint64_t *pullTotal)
{
    if (!pslPaths || !pullDone || !pullTotal) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    uint64_t ullDone = 0, ullTotal = 0;
    for (uint32_t i = 0; i < pslPaths->nItem; ++i) {
        const char *szPath = QLIBCSzListGet(pslPaths, static_cast<int>(i));
        if (!szPath || !szPath[0]) {
            continue;
        }
        FdGuard dev(open(szPath, O_RDONLY | O_CLOEXEC));
        if (dev.fd < 0) {
            QLIB_LOGERR("Failed to open %s, errno=%m", szPath);
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        RAID_REBUILD_STATUS stRebuild{};
        if (QORVRaidRebuildStatusGet(dev.fd, &stRebuild) != 0) {
            QLIB_LOGERR("Failed to get rebuilding status for %s, errno=0X%X", szPath, QLIBCErrGet());
            return -1;
        }
        if (stRebuild.nState == RAID_REBUILD_RUNNING) {
            ullDone += stRebuild.ullDone;
            ullTotal += stRebuild.ullTotal;
        } else if (stRebuild.nState == RAID_REBUILD_WAITING) {
            ullTotal += stRebuild.ullTotal;
        }
    }
    *pullDone = ullDone;
    *pullTotal = ullTotal;
    return 0;
}
