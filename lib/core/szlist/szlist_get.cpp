// Reads one item of a string list; a hole reads as the empty text.
#include "qlib_szlist_int.h"

const char *QLIBCSzListGet(PQLIBSZLIST psl, int idx)
{
    if (!psl || idx < 0 || static_cast<uint32_t>(idx) >= psl->nItem) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    return SzListItem(psl, static_cast<uint32_t>(idx));
}
