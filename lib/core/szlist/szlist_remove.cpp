// Removes one item of a string list. Its text stays in the block, unused,
// until the list is grown, so the returned text can still be read.
#include "qlib_szlist_int.h"

const char *QLIBCSzListRemove(PQLIBSZLIST psl, int idx)
{
    if (!psl || psl->nItem == 0 || idx < 0 || static_cast<uint32_t>(idx) >= psl->nItem) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    const char *sz = SzListItem(psl, static_cast<uint32_t>(idx));
    psl->nItem -= 1;
    psl->cbFree += 4;
    memmove(&psl->rgoffItem[idx], &psl->rgoffItem[idx + 1],
            sizeof(uint32_t) * (psl->nItem - static_cast<uint32_t>(idx)));
    return sz;
}
