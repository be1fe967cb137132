// Takes one space out of a chain, so the caller owns it alone.
#include "qlib_err.h"
#include "qorv_space.h"

SPACE_INFO *QORVSpaceSplitFromList(SPACE_INFO **ppList, SPACE_INFO *pSpace)
{
    if (!ppList || !pSpace) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    for (SPACE_INFO **ppLink = ppList; *ppLink; ppLink = &(*ppLink)->pNext) {
        if (*ppLink == pSpace) {
            *ppLink = pSpace->pNext;
            pSpace->pNext = nullptr;
            return pSpace;
        }
    }
    return nullptr;
}
