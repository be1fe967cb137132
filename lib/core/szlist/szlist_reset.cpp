// Empties a string list for reuse, keeping its block and sort mode.
#include "qlib_szlist_int.h"

PQLIBSZLIST QLIBCSzListReset(PQLIBSZLIST psl)
{
    if (!psl) {
        return nullptr;
    }
    psl->nItem = 0;
    psl->offLow = psl->cbAlloc;
    psl->cbFree = psl->cbAlloc - QLIBSZLIST_HEADER_SIZE;
    SzListBytes(psl)[psl->offEmpty] = '\0';
    return psl;
}
