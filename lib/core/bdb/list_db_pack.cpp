// Turns a string list into its stored form. The list already keeps every
// reference as a 32-bit offset from its start, so the stored form is the
// block itself; the free gap, never written by the list, is zeroed so no
// stale heap bytes reach the database file.
#include <cstdlib>
#include <cstring>

#include "qlib_bdb.h"
#include "qlib_err.h"

void *QLIBCListDBPack(PQLIBSZLIST psl, size_t cb)
{
    if (!psl || cb != psl->cbAlloc) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    unsigned char *pBlock = static_cast<unsigned char *>(malloc(cb));
    if (!pBlock) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memcpy(pBlock, psl, cb);
    size_t offGap = QLIBSZLIST_HEADER_SIZE + static_cast<size_t>(psl->nItem) * sizeof(uint32_t);
    if (offGap < psl->offLow && psl->offLow <= cb) {
        memset(pBlock + offGap, 0, psl->offLow - offGap);
    }
    return pBlock;
}
