// Sorts an unsorted string list, byte-wise or without regard to case, and
// records the mode, so later insertions keep the order and searches use
// binary search. A list already sorted only gets the new mode recorded.
#include "qlib_szlist_int.h"

int QLIBCSzListSort(PQLIBSZLIST psl, uint32_t flags)
{
    if (!psl) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (psl->sortMode == QLIBSZLIST_UNSORTED && (flags & (QLIBSZLIST_SORT_CASE | QLIBSZLIST_SORT_NOCASE))) {
        SzListDropHoles(psl);
        SzListSortItems(psl, (flags & QLIBSZLIST_SORT_CASE) ? QLIBSZLIST_SORT_CASE : QLIBSZLIST_SORT_NOCASE);
    }
    psl->sortMode = flags;
    return 0;
}
