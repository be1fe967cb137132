// Lists the keys of a string hash in slot order, which follows from the
// hash function and the table size, not from the order of insertion.
#include "qlib_szhash_int.h"

int QLIBCSzHashEnumKey(PQLIBSZHASH psh, PQLIBSZLIST *ppsl)
{
    if (!psh) {
        return -1;
    }
    int nKeys = 0;
    for (uint32_t i = 0; i < psh->nSlot; ++i) {
        if (psh->rgSlot[i].offKey == 0) {
            continue;
        }
        if (ppsl && QLIBCSzListPush(ppsl, SzHashText(psh, psh->rgSlot[i].offKey)) < 0) {
            return -1;
        }
        ++nKeys;
    }
    return nKeys;
}
