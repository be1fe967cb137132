// Frees a chain of spaces. The group record may be shared by the volumes
// cut from one pool, so each node only drops its own hold on it.
#include <cstdlib>

#include "qorv_space.h"

void QORVSpaceInfoFree(SPACE_INFO *pSpace)
{
    while (pSpace) {
        SPACE_INFO *pNext = pSpace->pNext;
        QORVLvmVgInfoFree(pSpace->pVgInfo);
        QORVRaidListFree(pSpace->pRaidList);
        free(pSpace);
        pSpace = pNext;
    }
}
