// Creates an empty string list in one heap block of at least 512 bytes.
#include <cstdlib>

#include "qlib_szlist_int.h"

PQLIBSZLIST QLIBCSzListAlloc(int cb)
{
    uint64_t cbAlloc = QLIBSZLIST_MIN_SIZE;
    // A cb at or below the minimum, zero and negative values included, keeps the minimum size.
    if (cb > static_cast<int>(QLIBSZLIST_MIN_SIZE)) {
        cbAlloc = static_cast<uint64_t>(cb);
    }
    auto *psl = static_cast<PQLIBSZLIST>(malloc(cbAlloc));
    if (!psl) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    psl->cbAlloc = static_cast<uint32_t>(cbAlloc);
    psl->nItem = 0;
    psl->cbFree = static_cast<uint32_t>(cbAlloc - QLIBSZLIST_HEADER_SIZE);
    psl->sortMode = QLIBSZLIST_UNSORTED;
    // An offLow at the block's end means no text is stored yet; later texts are placed below it.
    psl->offLow = psl->cbAlloc;
    // The last byte holds the shared empty text that holes point to.
    psl->offEmpty = psl->cbAlloc - 1;
    SzListBytes(psl)[psl->offEmpty] = '\0';
    return psl;
}
