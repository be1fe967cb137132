// Moves a string list into a block of twice the size, packing its texts
// again, so the bytes of removed and replaced texts are reclaimed.
#include <cstdlib>

#include "qlib_szlist_int.h"

PQLIBSZLIST QLIBCSzListExpand(PQLIBSZLIST psl)
{
    if (!psl) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    uint64_t cbNew = 2ULL * psl->cbAlloc;
    PQLIBSZLIST pslNew = cbNew <= kSzListMaxSize ? SzListGrowCopy(psl, cbNew) : nullptr;
    if (!pslNew) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    free(psl);
    return pslNew;
}
