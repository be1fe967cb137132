// Frees a chain of building tasks with their lists.
#include <cstdlib>

#include "qorv_spacebuild.h"

void QORVSpaceBuildFileObjectFree(SPACE_BUILD_TASK *pList)
{
    while (pList) {
        SPACE_BUILD_TASK *pNext = pList->pNext;
        QLIBCSzListFree(pList->pslBuildingDevices);
        QLIBCSzListFree(pList->pslDisks);
        free(pList);
        pList = pNext;
    }
}
