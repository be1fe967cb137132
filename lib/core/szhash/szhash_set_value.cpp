// Stores a key and value in a string hash. A hash short of free slots (under
// a quarter) or of text room is first rebuilt into a larger block, which
// moves it; the caller's handle follows.
#include <cstdlib>

#include "qlib_szhash_int.h"

namespace
{

// A copy of the hash's pairs in a new hash of the given sizes; removed pairs
// and unused text bytes are dropped. Null with 0x0200.
PQLIBSZHASH Rebuild(const QLIBSZHASH *psh, uint64_t nSlot, uint64_t cbStr)
{
    if (nSlot > kSzHashMaxSize || cbStr > kSzHashMaxSize) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    PQLIBSZHASH pshNew = QLIBCSzHashAllocator(static_cast<int>(nSlot), static_cast<int>(cbStr));
    if (!pshNew) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    for (uint32_t i = 0; i < psh->nSlot; ++i) {
        if (psh->rgSlot[i].offKey == 0) {
            continue;
        }
        const char *szKey = SzHashText(psh, psh->rgSlot[i].offKey);
        const char *szValue = SzHashText(psh, psh->rgSlot[i].offValue);
        int iNew = SzHashStoreSlot(pshNew, szKey);
        if (iNew < 0) {
            QLIBCSzHashFree(pshNew);
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        pshNew->rgSlot[iNew].offKey = SzHashStoreText(pshNew, szKey, strlen(szKey));
        pshNew->rgSlot[iNew].offValue = SzHashStoreText(pshNew, szValue, strlen(szValue));
        pshNew->nItem += 1;
    }
    return pshNew;
}

// Makes room for cbNeed text bytes, rebuilding into *ppsh when the slots
// are short or the text area too small. The old block is handed back in
// *ppshOld (null when nothing moved), since the caller's texts may lie in it.
bool MakeRoom(PQLIBSZHASH *ppsh, uint64_t cbNeed, PQLIBSZHASH *ppshOld)
{
    *ppshOld = nullptr;
    PQLIBSZHASH psh = *ppsh;
    uint64_t nFree = psh->nSlot - psh->nItem;
    bool bShort = static_cast<double>(nFree) / psh->nSlot < 0.25;
    uint64_t nSlotNew = bShort ? 4ULL * psh->nSlot - 5 : psh->nSlot;
    uint64_t cbStrNew = psh->cbStr;
    if (psh->cbFree > cbNeed) {
        if (!bShort) {
            return true;
        }
    } else {
        uint64_t cbAverage = psh->nItem ? static_cast<uint64_t>(static_cast<double>(psh->cbStr) / psh->nItem) : cbNeed;
        cbStrNew = cbNeed + psh->cbStr + nFree * cbAverage;
    }
    if (SzHashTextStart(0) + 8 * nSlotNew + cbStrNew > kSzHashMaxSize) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return false;
    }
    PQLIBSZHASH pshNew = Rebuild(psh, nSlotNew, cbStrNew);
    if (!pshNew) {
        return false;
    }
    *ppsh = pshNew;
    *ppshOld = psh;
    return true;
}

} // namespace

int QLIBCSzHashSetValue(PQLIBSZHASH *ppsh, const char *szKey, const char *szValue)
{
    if (!ppsh || !*ppsh || !szKey || !szValue) {
        return -1;
    }
    PQLIBSZHASH psh = *ppsh;
    size_t cbKey = strlen(szKey), cbValue = strlen(szValue);
    int i = SzHashStoreSlot(psh, szKey);
    PQLIBSZHASH pshOld = nullptr;
    if (i < 0 || psh->rgSlot[i].offKey == 0) {
        if (!MakeRoom(ppsh, static_cast<uint64_t>(cbKey) + cbValue + 2, &pshOld)) {
            return -1;
        }
        psh = *ppsh;
        if (pshOld) {
            i = SzHashStoreSlot(psh, szKey);
        }
        psh->rgSlot[i].offKey = SzHashStoreText(psh, szKey, cbKey);
        psh->rgSlot[i].offValue = SzHashStoreText(psh, szValue, cbValue);
        psh->nItem += 1;
    } else if (cbValue <= strlen(SzHashText(psh, psh->rgSlot[i].offValue))) {
        memmove(SzHashText(psh, psh->rgSlot[i].offValue), szValue, cbValue + 1);
    } else {
        if (!MakeRoom(ppsh, static_cast<uint64_t>(cbValue) + 1, &pshOld)) {
            return -1;
        }
        psh = *ppsh;
        if (pshOld) {
            i = SzHashStoreSlot(psh, szKey);
        }
        psh->rgSlot[i].offValue = SzHashStoreText(psh, szValue, cbValue);
    }
    // The key or value may have been read from the old block.
    free(pshOld);
    return i;
}
