// Room in the attribute table, a few entries at a time.
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qorv_ea.h"

// Grows the entry array by n zeroed entries, 5 when n is 0, and refuses n outside 0..65536. On a
// failed realloc the array and count stay unchanged, and the new entries start with null names.
int QORVEASAllocEntry(PQORVEAS pEas, int n)
{
    if (!pEas || n < 0 || n > 0x10000) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (n == 0) {
        n = 5;
    }
    size_t cNew = static_cast<size_t>(pEas->cEntries) + static_cast<size_t>(n);
    auto *p = static_cast<QORVEASENTRY *>(realloc(pEas->pEntries, cNew * sizeof(QORVEASENTRY)));
    if (!p) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    memset(p + pEas->cEntries, 0, static_cast<size_t>(n) * sizeof(QORVEASENTRY));
    pEas->pEntries = p;
    pEas->cEntries = static_cast<int>(cNew);
    return 0;
}
