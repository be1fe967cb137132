// Union of two string lists, in place into the destination or into a new
// list. How items are matched and ordered follows the two lists' sort
// modes: byte-wise for unsorted lists, the lists' own comparison for sorted
// ones; a union of two sorted lists is merged and sorted again.
#include <cstdlib>

#include "qlib_szlist_int.h"

namespace
{

// The bytes a list uses: its block less its free room.
uint64_t UsedBytes(const QLIBSZLIST *psl)
{
    return psl->cbAlloc - psl->cbFree;
}

// Pushes every item of pslFrom (holes skipped); false when a push fails.
bool PushAll(PQLIBSZLIST *ppsl, const QLIBSZLIST *pslFrom, uint32_t nFrom)
{
    for (uint32_t i = 0; i < nFrom; ++i) {
        if (!SzListIsHole(pslFrom, i) && QLIBCSzListPush(ppsl, SzListItem(pslFrom, i)) < 0) {
            return false;
        }
    }
    return true;
}

// Index below nItems of an item equal to sz byte-wise (holes skipped), or -1.
int FindAmongFirst(const QLIBSZLIST *psl, uint32_t nItems, const char *sz)
{
    for (uint32_t i = 0; i < nItems; ++i) {
        if (!SzListIsHole(psl, i) && strcmp(SzListItem(psl, i), sz) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Both unsorted: every source text the destination lacks is added.
bool OrUnsorted(PQLIBSZLIST *ppslResult, bool bNew, const QLIBSZLIST *pslDst, const QLIBSZLIST *pslSrc)
{
    uint32_t nDst = pslDst->nItem;
    if (bNew && !PushAll(ppslResult, pslDst, nDst)) {
        return false;
    }
    for (uint32_t j = 0; j < pslSrc->nItem; ++j) {
        if (SzListIsHole(pslSrc, j)) {
            continue;
        }
        const char *sz = SzListItem(pslSrc, j);
        // In place, texts added so far count as the destination's, so each
        // text is added once; a new list is checked against the destination
        // as it was.
        bool bPresent =
            bNew ? FindAmongFirst(pslDst, nDst, sz) >= 0 : FindAmongFirst(*ppslResult, (*ppslResult)->nItem, sz) >= 0;
        if (!bPresent && QLIBCSzListPush(ppslResult, sz) < 0) {
            return false;
        }
    }
    return true;
}

// Destination unsorted, source sorted: the source's texts all go in, and the
// destination's texts the source holds (by its own search) are left out.
bool OrIntoUnsortedFromSorted(PQLIBSZLIST *ppslResult, bool bNew, PQLIBSZLIST pslDst, PQLIBSZLIST pslSrc)
{
    uint32_t nDst = pslDst->nItem;
    if (!PushAll(ppslResult, pslSrc, pslSrc->nItem)) {
        return false;
    }
    if (bNew) {
        for (uint32_t i = 0; i < nDst; ++i) {
            if (SzListIsHole(pslDst, i)) {
                continue;
            }
            const char *sz = SzListItem(pslDst, i);
            bool bInSource = (pslSrc->sortMode == QLIBSZLIST_SORT_CASE ? QLIBCSzListFind(pslSrc, sz)
                                                                       : QLIBCSzListCaseFind(pslSrc, sz)) >= 0;
            if (!bInSource && QLIBCSzListPush(ppslResult, sz) < 0) {
                return false;
            }
        }
        return true;
    }
    // In place the destination's own items are the first nDst; going from
    // the back keeps the indexes of those not yet looked at.
    for (uint32_t i = nDst; i-- > 0;) {
        const char *sz = SzListItem(*ppslResult, i);
        bool bInSource = (pslSrc->sortMode == QLIBSZLIST_SORT_CASE ? QLIBCSzListFind(pslSrc, sz)
                                                                   : QLIBCSzListCaseFind(pslSrc, sz)) >= 0;
        if (bInSource) {
            QLIBCSzListRemove(*ppslResult, static_cast<int>(i));
        }
    }
    return true;
}

// Both sorted in one mode: merged in that order, then sorted again.
bool OrSorted(PQLIBSZLIST *ppslResult, bool bNew, const QLIBSZLIST *pslDst, const QLIBSZLIST *pslSrc, uint32_t mode)
{
    // In place the destination is read at indexes below nDst while pushes
    // append behind them and may move the block.
    uint32_t nDst = pslDst->nItem;
    uint32_t i = 0;
    for (uint32_t j = 0; j < pslSrc->nItem; ++j) {
        const char *szSrc = SzListItem(pslSrc, j);
        while (i < nDst) {
            const QLIBSZLIST *pslCurDst = bNew ? pslDst : *ppslResult;
            const char *szDst = SzListItem(pslCurDst, i);
            int cmp = SzListCompare(mode, szSrc, szDst);
            if (cmp > 0) {
                if (bNew && QLIBCSzListPush(ppslResult, szDst) < 0) {
                    return false;
                }
                ++i;
                continue;
            }
            if (cmp == 0) {
                szSrc = nullptr; // the destination has it
            }
            break;
        }
        if (szSrc && QLIBCSzListPush(ppslResult, szSrc) < 0) {
            return false;
        }
    }
    if (bNew) {
        for (; i < nDst; ++i) {
            if (QLIBCSzListPush(ppslResult, SzListItem(pslDst, i)) < 0) {
                return false;
            }
        }
    }
    return true;
}

// Destination sorted, source unsorted: each source text the result lacks,
// by the destination's comparison, is added.
bool OrIntoSortedFromUnsorted(PQLIBSZLIST *ppslResult, bool bNew, const QLIBSZLIST *pslDst, const QLIBSZLIST *pslSrc,
                              uint32_t mode)
{
    if (bNew && !PushAll(ppslResult, pslDst, pslDst->nItem)) {
        return false;
    }
    for (uint32_t j = 0; j < pslSrc->nItem; ++j) {
        if (SzListIsHole(pslSrc, j)) {
            continue;
        }
        const char *sz = SzListItem(pslSrc, j);
        if (SzListLinearFind(*ppslResult, mode, sz) < 0 && QLIBCSzListPush(ppslResult, sz) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

PQLIBSZLIST QLIBCSzListOr(PQLIBSZLIST *ppslDst, PQLIBSZLIST pslSrc, int flags)
{
    if (!ppslDst || !*ppslDst || !pslSrc) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    uint32_t modeDst = SzListIsSorted((*ppslDst)->sortMode) ? (*ppslDst)->sortMode : QLIBSZLIST_UNSORTED;
    uint32_t modeSrc = SzListIsSorted(pslSrc->sortMode) ? pslSrc->sortMode : QLIBSZLIST_UNSORTED;
    if (modeDst != QLIBSZLIST_UNSORTED && modeSrc != QLIBSZLIST_UNSORTED && modeDst != modeSrc) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    bool bNew = (flags & QLIBSZLIST_OR_NEW) != 0;

    // A list united with itself in place would be read from a block that
    // pushes move; work from a copy of it.
    PQLIBSZLIST pslSrcCopy = nullptr;
    if (pslSrc == *ppslDst && !bNew) {
        pslSrcCopy = SzListGrowCopy(pslSrc, pslSrc->cbAlloc);
        if (!pslSrcCopy) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        pslSrc = pslSrcCopy;
    }

    PQLIBSZLIST pslDst = *ppslDst;
    PQLIBSZLIST pslNew = nullptr;
    PQLIBSZLIST *ppslResult = ppslDst;
    if (bNew) {
        uint64_t cbUsed = UsedBytes(pslDst) + UsedBytes(pslSrc);
        pslNew =
            QLIBCSzListAlloc(cbUsed < kSzListMaxSize ? static_cast<int>(cbUsed) : static_cast<int>(kSzListMaxSize - 1));
        if (!pslNew) {
            free(pslSrcCopy);
            return nullptr;
        }
        ppslResult = &pslNew;
    } else if (modeDst == QLIBSZLIST_UNSORTED) {
        SzListDropHoles(pslDst);
    } else {
        pslDst->sortMode = QLIBSZLIST_UNSORTED;
    }

    bool bOk = false;
    if (modeDst == QLIBSZLIST_UNSORTED && modeSrc == QLIBSZLIST_UNSORTED) {
        bOk = OrUnsorted(ppslResult, bNew, pslDst, pslSrc);
    } else if (modeDst == QLIBSZLIST_UNSORTED) {
        bOk = OrIntoUnsortedFromSorted(ppslResult, bNew, pslDst, pslSrc);
    } else if (modeSrc != QLIBSZLIST_UNSORTED) {
        bOk = OrSorted(ppslResult, bNew, pslDst, pslSrc, modeDst);
        if (bOk) {
            QLIBCSzListSort(*ppslResult, modeDst);
        }
    } else {
        bOk = OrIntoSortedFromUnsorted(ppslResult, bNew, pslDst, pslSrc, modeDst);
        if (bOk && !bNew) {
            QLIBCSzListSort(*ppslResult, modeDst);
        }
    }
    free(pslSrcCopy);

    if (!bOk) {
        if (bNew) {
            QLIBCSzListFree(pslNew);
        } else if (modeDst != QLIBSZLIST_UNSORTED) {
            // What was added stays; the destination stays sorted as well.
            QLIBCSzListSort(*ppslDst, modeDst);
        }
        return nullptr;
    }
    return *ppslResult;
}
