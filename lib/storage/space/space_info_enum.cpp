// Lists the storage spaces of the system: the space map completed with
// live facts, each pool cut into the volumes and targets on its logical
// volumes (a pool always after them), the spaces the storage manager is
// building merged in, then the caller's filter and the layer devices.
#include <syslog.h>

#include <cstring>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_space.h"
#include "qorv_space_int.h"
#include "qorv_spacebuild.h"
#include "qorv_vspace.h"

namespace
{

void PushOrFree(SPACE_INFO **ppList, SPACE_INFO *pSpace, const SPACE_FILTER &filter)
{
    if (QORVSpaceFilterMatch(&filter, pSpace)) {
        QORVSpaceInfoPush(ppList, pSpace);
    } else {
        QORVSpaceInfoFree(pSpace);
    }
}

// A pool: its volumes and targets first, each sharing one copy of the
// pool's group record, then the pool itself.
void PoolSpaces(SPACE_INFO **ppList, const SPACE_INFO *pParsed, const SPACE_FILTER &filter)
{
    if (!pParsed->pVgInfo) {
        return;
    }
    SPACE_INFO *pPool = space::SpaceInfoFill(pParsed, true);
    if (!pPool) {
        return;
    }
    LVM_VG_INFO *pShared = nullptr;
    for (const LVM_LV_INFO *pLv = pPool->pVgInfo->pLvList; pLv; pLv = pLv->pNext) {
        SPACE_INFO *pVolume = space::SpaceInfoDupWithoutVg(pPool);
        if (!pVolume) {
            continue;
        }
        pVolume->nType = pLv->nKind & (SPACE_TYPE_VOLUME | SPACE_TYPE_ISCSI);
        pVolume->ullSize = pLv->ullSize;
        if (QLIBCCopyOut(pVolume->szReference, sizeof(pVolume->szReference), pLv->szReference) != 0 ||
            QLIBCCopyOut(pVolume->szPath, sizeof(pVolume->szPath), pLv->szPath) != 0) {
            // A cut reference or path would name another space.
            QLIB_LOGERR("bad logical volume '%s' of space '%s'", pLv->szPath, pPool->szPath);
            QORVSpaceInfoFree(pVolume);
            continue;
        }
        if (!QORVSpaceFilterMatch(&filter, pVolume)) {
            QORVSpaceInfoFree(pVolume);
            continue;
        }
        if (!pShared) {
            pShared = space::SpaceLvmInfoDup(pPool->pVgInfo);
            if (!pShared) {
                QLIB_LOGERR("Failed to copy the volume group of space '%s'", pPool->szPath);
                QORVSpaceInfoFree(pVolume);
                continue;
            }
            pShared->nRefCount = 0;
        }
        ++pShared->nRefCount;
        pVolume->pVgInfo = pShared;
        QORVSpaceInfoPush(ppList, pVolume);
    }
    PushOrFree(ppList, pPool, filter);
}

} // namespace

int QORVSpaceInfoEnum(const SPACE_FILTER *pFilter, SPACE_INFO **ppList)
{
    if (!ppList || *ppList) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    SPACE_FILTER filter = pFilter ? *pFilter : SPACE_FILTER{};

    // A layer device (a cache device, say) given as the space path stands
    // for the space under it.
    char szSpacePath[SPACE_PATH_SIZE];
    if (filter.szSpacePath) {
        if (QORVVirtualSpaceLayerSpacepathGet(filter.szSpacePath, szSpacePath, sizeof(szSpacePath)) == 0) {
            filter.szSpacePath = szSpacePath;
        } else {
            QLIBCErrSetCode(ERR_NONE); // no layer stands for it
        }
    }

    SPACE_INFO *pParsed = nullptr;
    if (QORVSpaceMapFileParse(SPACE_MAP_FILE, &pParsed) < 0) {
        QLIB_LOGERR("failed to parse spaces of %s", SPACE_MAP_FILE);
        QLIB_LOGERR("Failed to enum spaces from mapping file");
        return -1;
    }
    SPACE_INFO *pList = nullptr;
    for (const SPACE_INFO *p = pParsed; p; p = p->pNext) {
        switch (p->nType) {
        case SPACE_TYPE_VOLUME:
        case SPACE_TYPE_ISCSI:
        case SPACE_TYPE_SSD_CACHE:
        case SPACE_TYPE_UNUSED:
            if (SPACE_INFO *pSpace = space::SpaceInfoFill(p, true)) {
                PushOrFree(&pList, pSpace, filter);
            }
            break;
        case SPACE_TYPE_POOL:
            PoolSpaces(&pList, p, filter);
            break;
        default:
            QLIB_LOGERR("bad space type: %s(%d) ", p->szPath, p->nType);
            break;
        }
    }
    QORVSpaceInfoFree(pParsed);

    SPACE_BUILD_TASK *pTasks = nullptr;
    if (QORVSpaceBuildFileGet(&pTasks) != 0) {
        QLIB_LOGERR("failed to parse building space file");
        QLIB_LOGERR("Failed to enum spaces from building file");
        QORVSpaceInfoFree(pList);
        return -1;
    }
    SPACE_INFO *pBuilding = nullptr;
    for (const SPACE_BUILD_TASK *pTask = pTasks; pTask; pTask = pTask->pNext) {
        if (SPACE_INFO *pSpace = space::BuildingSpaceMake(pTask)) {
            QORVSpaceInfoPush(&pBuilding, pSpace);
        }
    }
    QORVSpaceBuildFileObjectFree(pTasks);
    space::BuildingSpacesMerge(&pList, pBuilding);

    for (SPACE_INFO *p = pList; p;) {
        SPACE_INFO *pNext = p->pNext;
        if (!QORVSpaceFilterMatch(&filter, p)) {
            QORVSpaceInfoFree(QORVSpaceSplitFromList(&pList, p));
        }
        p = pNext;
    }
    int nCount = 0;
    for (SPACE_INFO *p = pList; p; p = p->pNext, ++nCount) {
        if (QORVVirtualSpaceInfoCheck(p) != 0) {
            QLIB_LOGERR("failed to check virtual space. [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
        }
    }
    *ppList = pList;
    return nCount;
}
