// Turns a stored list read from a database back into a string list. The
// value comes from a file, so its header and every item offset are checked
// against the block before the list is handed out.
#include <cstdlib>
#include <cstring>

#include "qlib_bdb.h"
#include "qlib_err.h"

namespace
{

bool IsSoundBlock(const QLIBSZLIST *pStored, size_t cb)
{
    if (cb < QLIBSZLIST_HEADER_SIZE + 1 || cb > INT32_MAX) {
        return false;
    }
    // Read the header through a copy: the block need not be aligned.
    QLIBSZLIST header;
    memcpy(&header, pStored, sizeof(header));
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(pStored);
    uint64_t cbItems = QLIBSZLIST_HEADER_SIZE + static_cast<uint64_t>(header.nItem) * sizeof(uint32_t);
    if (header.cbAlloc != cb || header.offEmpty != cb - 1 || pb[cb - 1] != 0 || header.offLow > cb ||
        cbItems > header.offLow || header.cbFree > header.offLow - cbItems) {
        return false;
    }
    if (header.sortMode != QLIBSZLIST_UNSORTED && header.sortMode != QLIBSZLIST_SORT_CASE &&
        header.sortMode != QLIBSZLIST_SORT_NOCASE) {
        return false;
    }
    // Every item is a hole or a text inside the text area; the block's
    // last byte is 0, so every such text ends inside the block.
    for (uint32_t i = 0; i < header.nItem; ++i) {
        uint32_t off;
        memcpy(&off, pb + QLIBSZLIST_HEADER_SIZE + i * sizeof(uint32_t), sizeof(off));
        if (off != header.offEmpty && (off < header.offLow || off >= cb)) {
            return false;
        }
    }
    return true;
}

} // namespace

PQLIBSZLIST QLIBCListDBUnpack(const void *pBlock, size_t cb)
{
    if (!pBlock || cb == 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    if (!IsSoundBlock(static_cast<const QLIBSZLIST *>(pBlock), cb)) {
        QLIB_LOGERR("stored string list of %zu bytes is damaged", cb);
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return nullptr;
    }
    PQLIBSZLIST psl = static_cast<PQLIBSZLIST>(malloc(cb));
    if (!psl) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memcpy(psl, pBlock, cb);
    return psl;
}
