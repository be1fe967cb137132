// Finds an item equal to a text byte for byte: binary search in a list
// sorted byte-wise, a scan of an unsorted one. A case-insensitively sorted
// list is refused, as its order does not fit this comparison.
#include "qlib_szlist_int.h"

int QLIBCSzListFind(PQLIBSZLIST psl, const char *sz)
{
    if (!psl || !sz || psl->sortMode == QLIBSZLIST_SORT_NOCASE) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (psl->sortMode == QLIBSZLIST_SORT_CASE) {
        bool bFound = false;
        int idx = SzListBinarySearch(psl, QLIBSZLIST_SORT_CASE, sz, &bFound);
        return bFound ? idx : -1;
    }
    return SzListLinearFind(psl, QLIBSZLIST_SORT_CASE, sz);
}
