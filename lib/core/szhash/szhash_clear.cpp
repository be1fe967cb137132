// Empties a string hash for reuse: pairs stored next start again at the
// beginning of the text area. Slots that were in use become removed slots.
#include "qlib_szhash_int.h"

PQLIBSZHASH QLIBCSzHashClear(PQLIBSZHASH psh)
{
    if (!psh) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    for (uint32_t i = 0; i < psh->nSlot; ++i) {
        psh->rgSlot[i].offKey = 0;
    }
    psh->nItem = 0;
    psh->offNext = SzHashTextStart(psh->nSlot);
    psh->cbFree = psh->cbStr;
    return psh;
}
