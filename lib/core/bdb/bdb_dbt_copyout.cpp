// Copies a record's bytes out of Berkeley DB's memory into the caller's
// buffer, growing it as needed, and unscrambles a value. One zero byte
// always follows the bytes, so a text value stored without its NUL still
// reads as a terminated text.
#include <malloc.h>

#include <algorithm>
#include <cstring>

#include "qlib_bdb.h"
#include "qlib_crypt.h"
#include "qlib_err.h"
#include "qlib_str.h"

int QLIBCBdbDbtCopyout(const DBT *pDbt, void **ppBuf, int *pcbBuf, int blDecode)
{
    if (!pDbt || !ppBuf || !pcbBuf || (pDbt->size > 0 && !pDbt->data) || pDbt->size >= INT32_MAX) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The caller's size is the length of the last record read (the buffer
    // holds at least that and the zero byte) or, for a buffer of the
    // caller's own, its size: either way no more than is there.
    size_t cbAlloc = 0;
    if (*ppBuf) {
        cbAlloc = *pcbBuf > 0 ? static_cast<size_t>(*pcbBuf) : 1;
        // A walk reads records of every length into one buffer: one that
        // held a longer record before is large enough still, and is not
        // reallocated for every record longer than the one before it.
        // (Whatever the buffer's origin, realloc() would need it to come
        // from malloc().)
        cbAlloc = std::max(cbAlloc, malloc_usable_size(*ppBuf));
    }
    if (QLIBCCheckAndRealloc(ppBuf, &cbAlloc, pDbt->size + 1) != 0) {
        QLIB_LOGERR("QLIBCCheckAndRealloc failed. qorverr=0x%04X", QLIBCErrGet());
        *pcbBuf = 0;
        return -1;
    }
    unsigned char *pb = static_cast<unsigned char *>(*ppBuf);
    if (pDbt->size > 0) {
        memcpy(pb, pDbt->data, pDbt->size);
    }
    pb[pDbt->size] = 0;
    if (blDecode == 1 && QLIBCBdbDbtEncode(pb, pDbt->size, pb) != 0) {
        *pcbBuf = static_cast<int>(pDbt->size);
        return -1;
    }
    *pcbBuf = static_cast<int>(pDbt->size);
    return 0;
}
