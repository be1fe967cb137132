// The UUID that names a space: a disk space is named by its path, a
// logical volume by its LVM UUID, a space on arrays by its first array's,
// a pool by its group's.
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qorv_space.h"

char *QORVSpaceUuidGet(const SPACE_INFO *pSpace)
{
    if (!pSpace) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    const char *szUuid = nullptr;
    char szLvUuid[256];
    switch (pSpace->nType) {
    case SPACE_TYPE_VOLUME:
    case SPACE_TYPE_ISCSI:
    case SPACE_TYPE_SSD_CACHE:
    case SPACE_TYPE_UNUSED:
        if (pSpace->nKind == SPACE_KIND_DISK) {
            szUuid = pSpace->szPath;
        } else if (pSpace->nKind == SPACE_KIND_VG_UNEQUAL || strcmp(pSpace->szDevice, pSpace->szPath) != 0) {
            if (QORVLvmLvUuidGet(pSpace->szPath, szLvUuid, sizeof(szLvUuid)) == 0) {
                szUuid = szLvUuid;
            }
        } else if (pSpace->pRaidList && pSpace->pRaidList->pInfo) {
            szUuid = pSpace->pRaidList->pInfo->szUuid;
        }
        break;
    case SPACE_TYPE_POOL:
        if (pSpace->pVgInfo) {
            szUuid = pSpace->pVgInfo->szUuid;
        }
        break;
    default:
        QLIB_LOGERR("Unknown space type: [%s]/[%d]", pSpace->szPath, pSpace->nType);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    if (!szUuid) {
        return nullptr;
    }
    char *szCopy = strdup(szUuid);
    if (!szCopy) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
    }
    return szCopy;
}
