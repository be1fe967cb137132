// The internal volumes: one node per volume space, with what its mounted
// file system says of sizes and type, sorted by number. Never half a
// chain: any failure frees what was built.
#include <cstdio>
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_mountvol.h"
#include "qorv_mountvol_int.h"
#include "qorv_space.h"

QORVVOLINFOLIST *QORVMountVolInfoEnum(int blFirstOnly)
{
    SPACE_INFO *pSpaces = nullptr;
    if (QORVSpaceInfoEnumByType(SPACE_TYPE_VOLUME, &pSpaces) < 0) {
        QLIB_LOGERR("failed to enum volume info");
        QORVSpaceInfoFree(pSpaces);
        return nullptr;
    }
    QORVVOLINFOLIST *pList = nullptr;
    for (SPACE_INFO *pSpace = pSpaces; pSpace; pSpace = pSpace->pNext) {
        auto *pNode = static_cast<QORVVOLINFOLIST *>(calloc(1, sizeof(QORVVOLINFOLIST)));
        if (!pNode) {
            QLIB_LOGERR("Failed to calloc, errno=%m");
            QORVVolInfoListFree(pList);
            QORVSpaceInfoFree(pSpaces);
            return nullptr;
        }
        QORVVOLPATH volPath{};
        if (QORVVolumePathParse(pSpace->szReference, &volPath) < 1) {
            QLIB_LOGERR("Failed to parse volume path: %s", pSpace->szReference);
            free(pNode);
            QORVVolInfoListFree(pList);
            QORVSpaceInfoFree(pSpaces);
            return nullptr;
        }
        pNode->nNumber = volPath.nNumber;
        pNode->nKind = volPath.nKind;
        pNode->nContainer = pSpace->nContainerType;
        mountvol::CopyCut(pNode->szVolPath, sizeof(pNode->szVolPath), pSpace->szReference);
        mountvol::CopyCut(pNode->szDevice, sizeof(pNode->szDevice),
                          pSpace->szTopDevice[0] ? pSpace->szTopDevice : pSpace->szPath);
        FS_INFO *pFS = nullptr;
        // A file system whose facts cannot be read is not taken for a
        // mounted one: it is listed as not mounted and not writable.
        if (FSInfoGet(pSpace->szReference, &pFS) == 1 && pFS) {
            pNode->blMounted = 1;
            pNode->ullAvailBytes = pFS->ullAvailBytes;
            pNode->ullTotalBytes = pFS->ullTotalBytes;
            pNode->nFSType = pFS->nFSType;
            pNode->blWritable = QORVSpaceIsBusy(pSpace) == 0 && pFS->nState != FS_STATE_RO ? 1 : 0;
        } else {
            pNode->blMounted = 0;
            pNode->nFSType = -1;
            pNode->blWritable = 0;
        }
        FSInfoFree(pFS);
        pNode->pNext = pList;
        pList = pNode;
        if (blFirstOnly) {
            break;
        }
    }
    QORVSpaceInfoFree(pSpaces);
    return QORVVolInfoListSort(pList);
}
