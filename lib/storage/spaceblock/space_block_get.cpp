// The super block of a space: its disk for a single-disk space, else the
// first of its arrays, in list order, that gives one.
#include "qlib_err.h"
#include "qorv_spaceblock.h"

int QORVSpaceBlockGet(const SPACE_INFO *pSpace, QORV_BLOCK *pBlock)
{
    if (!pSpace || !pBlock) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (pSpace->nKind == SPACE_KIND_DISK) {
        return QORVSpaceDiskBlockGet(pSpace->szPath, pBlock);
    }
    for (const RAID_LIST *pNode = pSpace->pRaidList; pNode; pNode = pNode->pNext) {
        if (!pNode->pInfo) {
            continue;
        }
        int ret = QORVSpaceRaidBlockGet(pNode->pInfo, pBlock);
        if (ret == 1) {
            return 1;
        }
        if (ret < 0) {
            QLIB_LOGERR("failed to get RAID block of [%s]", pNode->pInfo->szPath);
        }
    }
    return 0;
}
