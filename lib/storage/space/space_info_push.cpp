// Appends a space at the tail of a chain. An empty chain takes the node as
// it is, with whatever follows it.
#include "qlib_err.h"
#include "qorv_space.h"

int QORVSpaceInfoPush(SPACE_INFO **ppList, SPACE_INFO *pSpace)
{
    if (!ppList || !pSpace) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!*ppList) {
        *ppList = pSpace;
        return 0;
    }
    SPACE_INFO *pTail = *ppList;
    while (pTail->pNext) {
        pTail = pTail->pNext;
    }
    pSpace->pNext = nullptr;
    pTail->pNext = pSpace;
    return 0;
}
