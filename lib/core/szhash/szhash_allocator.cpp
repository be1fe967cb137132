// Creates an empty string hash with the given slot count and text area,
// zero-filled, so every slot starts empty.
#include <cstdlib>

#include "qlib_szhash_int.h"

PQLIBSZHASH QLIBCSzHashAllocator(int nSlot, int cbStr)
{
    // One slot could never grow (4 x 1 - 5 slots): the table needs two.
    if (nSlot < 2 || cbStr < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    uint64_t cbBlock = static_cast<uint64_t>(cbStr) + SzHashTextStart(0) + 8ULL * static_cast<uint64_t>(nSlot);
    auto *psh = cbBlock <= kSzHashMaxSize ? static_cast<PQLIBSZHASH>(calloc(cbBlock, 1)) : nullptr;
    if (!psh) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    psh->cbStr = static_cast<uint32_t>(cbStr);
    psh->cbFree = static_cast<uint32_t>(cbStr);
    psh->nSlot = static_cast<uint32_t>(nSlot);
    psh->nItem = 0;
    psh->offNext = SzHashTextStart(psh->nSlot);
    return psh;
}
