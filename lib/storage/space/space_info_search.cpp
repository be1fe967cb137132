// Finds the first space of a chain that passes a filter.
#include "qlib_err.h"
#include "qorv_space.h"

// Returns 1 with the first passing node, or 0 with *ppFound nulled when none passes or the list is
// empty. Returns -1 only for a null filter. ppFound may be null.
int QORVSpaceInfoSearch(SPACE_INFO *pList, const SPACE_FILTER *pFilter, SPACE_INFO **ppFound)
{
    if (!pFilter) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    for (SPACE_INFO *pSpace = pList; pSpace; pSpace = pSpace->pNext) {
        if (QORVSpaceFilterMatch(pFilter, pSpace) == 1) {
            if (ppFound) {
                *ppFound = pSpace;
            }
            return 1;
        }
    }
    if (ppFound) {
        *ppFound = nullptr;
    }
    return 0;
}
