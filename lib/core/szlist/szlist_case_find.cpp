// Finds an item equal to a text without regard to case (upper-cased and
// collated): binary search in a case-insensitively sorted list, a scan of an
// unsorted one. A byte-wise sorted list is refused.
#include "qlib_szlist_int.h"

int QLIBCSzListCaseFind(PQLIBSZLIST psl, const char *sz)
{
    if (!psl || !sz || psl->sortMode == QLIBSZLIST_SORT_CASE) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (psl->sortMode == QLIBSZLIST_SORT_NOCASE) {
        bool bFound = false;
        int idx = SzListBinarySearch(psl, QLIBSZLIST_SORT_NOCASE, sz, &bFound);
        return bFound ? idx : -1;
    }
    return SzListLinearFind(psl, QLIBSZLIST_SORT_NOCASE, sz);
}
