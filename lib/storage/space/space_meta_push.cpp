// Appends a meta record at the tail of a chain.
#include "qlib_err.h"
#include "qorv_space.h"

int QORVSpaceMetaPush(SPACE_META **ppList, SPACE_META *pMeta)
{
    if (!ppList || !pMeta) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    SPACE_META **ppTail = ppList;
    while (*ppTail) {
        ppTail = &(*ppTail)->pNext;
    }
    pMeta->pNext = nullptr;
    *ppTail = pMeta;
    return 0;
}
