// Replaces the text of one item. A text no longer than the old one is
// written over it; a longer one is stored anew (the list may move). A
// sorted list is sorted again and the text's new index returned.
#include <cstdlib>

#include "qlib_szlist_int.h"

int QLIBCSzListSet(PQLIBSZLIST *ppsl, int idx, const char *sz)
{
    if (!ppsl || !*ppsl || !sz) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQLIBSZLIST psl = *ppsl;
    if (idx < 0 || static_cast<uint32_t>(idx) >= psl->nItem) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    size_t cbText = strlen(sz);
    // A hole owns no bytes: its text is the shared empty byte.
    uint32_t uidx = static_cast<uint32_t>(idx);
    if (!SzListIsHole(psl, uidx) && cbText <= strlen(SzListItem(psl, uidx))) {
        memmove(SzListBytes(psl) + psl->rgoffItem[uidx], sz, cbText + 1);
    } else {
        PQLIBSZLIST pslOld = nullptr;
        if (!SzListReserve(ppsl, SzListTextCost(psl, cbText), &pslOld)) {
            return -1;
        }
        psl = *ppsl;
        // sz may lie in the old block: copy it before that block goes.
        psl->rgoffItem[uidx] = SzListStoreText(psl, sz, cbText);
        free(pslOld);
    }
    if (!SzListIsSorted(psl->sortMode)) {
        return idx;
    }
    // Look up the stored copy: sz itself may have been overwritten or freed.
    const char *szStored = SzListItem(psl, uidx);
    SzListSortItems(psl, psl->sortMode);
    return psl->sortMode == QLIBSZLIST_SORT_CASE ? QLIBCSzListFind(psl, szStored) : QLIBCSzListCaseFind(psl, szStored);
}
