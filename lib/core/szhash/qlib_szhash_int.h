// What the string-hash operations share: reaching texts through offsets,
// the hash function and the two slot searches.
#pragma once

#include <cstdint>
#include <cstring>

#include "qlib_err.h"
#include "qlib_szhash.h"

static_assert(sizeof(QLIBSZHASH) == QLIBSZHASH_HEADER_SIZE, "the header is five 32-bit words");
static_assert(sizeof(QLIBSZHASHSLOT) == QLIBSZHASH_SLOT_SIZE, "a slot is two 32-bit offsets");

// The largest block: offsets and sizes stay 32-bit.
inline constexpr uint64_t kSzHashMaxSize = 0x80000000ULL;

inline const char *SzHashText(const QLIBSZHASH *psh, uint32_t off)
{
    return reinterpret_cast<const char *>(psh) + off;
}
inline char *SzHashText(PQLIBSZHASH psh, uint32_t off)
{
    return reinterpret_cast<char *>(psh) + off;
}
// Offset of the text area's first byte.
inline uint32_t SzHashTextStart(uint32_t nSlot)
{
    return QLIBSZHASH_HEADER_SIZE + QLIBSZHASH_SLOT_SIZE * nSlot;
}

inline bool SzHashSlotHoldsKey(const QLIBSZHASH *psh, uint32_t i, const char *szKey)
{
    return psh->rgSlot[i].offKey != 0 && strcmp(SzHashText(psh, psh->rgSlot[i].offKey), szKey) == 0;
}
inline bool SzHashSlotEmpty(const QLIBSZHASH *psh, uint32_t i)
{
    return psh->rgSlot[i].offKey == 0 && psh->rgSlot[i].offValue == 0;
}

// The key's home slot: its bytes read as little-endian 32-bit words (the
// last one padded with zeros), summed modulo 2^32, modulo the slot count.
inline uint32_t SzHashHome(const char *szKey, uint32_t nSlot)
{
    const auto *p = reinterpret_cast<const unsigned char *>(szKey);
    size_t cb = strlen(szKey);
    uint32_t sum = 0;
    for (size_t i = 0; i < cb; i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4 && i + k < cb; ++k) {
            word |= static_cast<uint32_t>(p[i + k]) << (8 * k);
        }
        sum += word;
    }
    return sum % nSlot;
}

// The slot holding szKey, or -1. Removed slots are passed over; an empty
// slot ends the search.
inline int SzHashLookup(const QLIBSZHASH *psh, const char *szKey)
{
    uint32_t h = SzHashHome(szKey, psh->nSlot);
    for (uint32_t n = 0, i = h; n < psh->nSlot; ++n, i = (i + 1 == psh->nSlot ? 0 : i + 1)) {
        if (SzHashSlotHoldsKey(psh, i, szKey)) {
            return static_cast<int>(i);
        }
        if (SzHashSlotEmpty(psh, i)) {
            return -1;
        }
    }
    return -1;
}

// The slot to store szKey in: its own slot when present, else the home
// slot when empty, else the first slot without a key after it, probing
// until an empty slot or the whole circle. -1 when every slot holds a key.
inline int SzHashStoreSlot(const QLIBSZHASH *psh, const char *szKey)
{
    uint32_t h = SzHashHome(szKey, psh->nSlot);
    if (SzHashSlotHoldsKey(psh, h, szKey) || SzHashSlotEmpty(psh, h)) {
        return static_cast<int>(h);
    }
    int iFree = -1;
    for (uint32_t n = 1, i = (h + 1) % psh->nSlot; n < psh->nSlot; ++n, i = (i + 1 == psh->nSlot ? 0 : i + 1)) {
        if (SzHashSlotHoldsKey(psh, i, szKey)) {
            return static_cast<int>(i);
        }
        if (psh->rgSlot[i].offKey == 0 && iFree < 0) {
            iFree = static_cast<int>(i);
        }
        if (SzHashSlotEmpty(psh, i)) {
            break;
        }
    }
    // A removed home slot is the last choice, but still a choice.
    if (iFree < 0 && psh->rgSlot[h].offKey == 0) {
        iFree = static_cast<int>(h);
    }
    return iFree;
}

// Copies a text with its NUL to the next free byte of the text area (the
// caller made room) and returns its offset.
inline uint32_t SzHashStoreText(PQLIBSZHASH psh, const char *sz, size_t cb)
{
    uint32_t off = psh->offNext;
    memmove(SzHashText(psh, off), sz, cb + 1);
    psh->offNext += static_cast<uint32_t>(cb + 1);
    psh->cbFree -= static_cast<uint32_t>(cb + 1);
    return off;
}
