// Adds a building task to a chain: the head of an empty chain, otherwise
// right behind the head.
#include "qlib_err.h"
#include "qorv_spacebuild.h"

int QORVSpaceBuildFileObjectPush(SPACE_BUILD_TASK **ppList, SPACE_BUILD_TASK *pTask)
{
    if (!ppList || !pTask) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!*ppList) {
        pTask->pNext = nullptr;
        *ppList = pTask;
        return 0;
    }
    pTask->pNext = (*ppList)->pNext;
    (*ppList)->pNext = pTask;
    return 0;
}
