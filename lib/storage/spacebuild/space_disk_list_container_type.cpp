// Where the disks of a space sit: in the internal bays, in an expansion
// unit behind an eSATA port multiplier, or in both. Disks of any other
// port (USB, a plain eSATA disk) count as neither.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_space.h"
#include "qorv_spacebuild.h"

int QORVSpaceDiskListContainerType(PQLIBSZLIST pslDisks, SPACE_DISK_CONTAINER *pResult)
{
    if (!pslDisks || !pResult) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int nInternal = 0;
    int nEunit = 0;
    for (uint32_t i = 0; i < pslDisks->nItem; ++i) {
        const char *szDisk = QLIBCSzListGet(pslDisks, static_cast<int>(i));
        DISK_PATH_INFO info{};
        if (!szDisk || QORVDiskPathParse(szDisk, &info) != 0) {
            QLIB_LOG(LOG_DEBUG, "Bad disk path: %s", szDisk ? szDisk : "");
            continue;
        }
        if (info.nDiskType & DISK_TYPE_INTERNAL) {
            ++nInternal;
        } else if (info.nDiskType & DISK_TYPE_EUNIT) {
            ++nEunit;
        }
    }
    if (nInternal == 0 && nEunit == 0) {
        QLIB_LOG(LOG_DEBUG, "Impossible!! internal/ebox disk Count are both 0");
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    pResult->nInternal = nInternal;
    pResult->nEunit = nEunit;
    if (nInternal > 0 && nEunit > 0) {
        pResult->nType = SPACE_CONTAINER_ALL;
    } else if (nInternal > 0) {
        pResult->nType = SPACE_CONTAINER_INTERNAL;
    } else {
        pResult->nType = SPACE_CONTAINER_EUNIT;
    }
    return 0;
}
