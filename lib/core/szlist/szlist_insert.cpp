// Inserts a copy of a text into a string list: at the given index of an
// unsorted list (holes fill a gap past the end), at its sorted position in a
// sorted one. The list may move to a larger block; the handle follows it.
#include <cstdlib>

#include "qlib_szlist_int.h"

int QLIBCSzListInsert(PQLIBSZLIST *ppsl, int idx, const char *sz)
{
    if (!ppsl || !*ppsl || !sz || idx < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQLIBSZLIST psl = *ppsl;
    if (SzListIsSorted(psl->sortMode)) {
        bool bFound = false;
        idx = SzListBinarySearch(psl, psl->sortMode, sz, &bFound);
    }
    size_t cbText = strlen(sz);
    uint64_t nGap = static_cast<uint32_t>(idx) < psl->nItem ? 0 : static_cast<uint32_t>(idx) - psl->nItem;
    uint64_t cbNeed = SzListTextCost(psl, cbText) + 4 + 4 * nGap;
    PQLIBSZLIST pslOld = nullptr;
    if (!SzListReserve(ppsl, cbNeed, &pslOld)) {
        return -1;
    }
    psl = *ppsl;
    // sz may lie in the old block: copy it before that block goes.
    uint32_t offText = SzListStoreText(psl, sz, cbText);
    free(pslOld);
    if (static_cast<uint32_t>(idx) < psl->nItem) {
        memmove(&psl->rgoffItem[idx + 1], &psl->rgoffItem[idx],
                sizeof(uint32_t) * (psl->nItem - static_cast<uint32_t>(idx)));
        psl->nItem += 1;
    } else {
        for (uint32_t i = psl->nItem; i < static_cast<uint32_t>(idx); ++i) {
            psl->rgoffItem[i] = psl->offEmpty;
        }
        psl->nItem = static_cast<uint32_t>(idx) + 1;
    }
    psl->rgoffItem[idx] = offText;
    psl->cbFree -= static_cast<uint32_t>(4 + 4 * nGap);
    return idx;
}
