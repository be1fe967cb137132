// What the string-list operations share: reaching texts through offsets,
// storing a text, growing the block, the two orders and the searches.
#pragma once

#include <cstdint>
#include <cstring>

#include "qlib_err.h"
#include "qlib_szlist.h"

static_assert(sizeof(QLIBSZLIST) == QLIBSZLIST_HEADER_SIZE, "the header is six 32-bit words");

// The largest block: offsets and sizes stay 32-bit and indexes stay ints.
inline constexpr uint64_t kSzListMaxSize = 0x80000000ULL;

inline char *SzListBytes(PQLIBSZLIST psl)
{
    return reinterpret_cast<char *>(psl);
}
inline const char *SzListBytes(const QLIBSZLIST *psl)
{
    return reinterpret_cast<const char *>(psl);
}

inline const char *SzListItem(const QLIBSZLIST *psl, uint32_t i)
{
    return SzListBytes(psl) + psl->rgoffItem[i];
}
inline bool SzListIsHole(const QLIBSZLIST *psl, uint32_t i)
{
    return psl->rgoffItem[i] == psl->offEmpty;
}
inline bool SzListIsSorted(uint32_t mode)
{
    return mode == QLIBSZLIST_SORT_CASE || mode == QLIBSZLIST_SORT_NOCASE;
}

// A copy of the list in a new block of cbNew bytes, its texts packed again
// in index order (the bytes of removed and replaced texts are reclaimed);
// null when it cannot be allocated. The old block is left alone.
PQLIBSZLIST SzListGrowCopy(const QLIBSZLIST *psl, uint64_t cbNew);

// Bytes a text of cbText bytes takes when stored next.
inline uint64_t SzListTextCost(const QLIBSZLIST *psl, size_t cbText)
{
    return cbText + 1 + ((cbText == 0 && psl->offLow == psl->cbAlloc) ? 1 : 0);
}

// Makes cbFree at least cbNeed by moving the list into a block doubled as
// often as needed (removed and replaced texts are reclaimed). The old block
// is not freed but handed back in *ppslOld (null when the list did not
// move), since the caller's text may still point into it. False with 0x0200,
// the list unchanged.
bool SzListReserve(PQLIBSZLIST *ppsl, uint64_t cbNeed, PQLIBSZLIST *ppslOld);

// Copies cbText bytes of text and a NUL below the lowest text and returns
// its offset, lowering cbFree by what it used (SzListTextCost); the caller
// has made room for it. An empty text never lands on the shared empty byte,
// so it does not turn into a hole.
uint32_t SzListStoreText(PQLIBSZLIST psl, const char *sz, size_t cbText);

// Removes the holes, giving their 4 bytes back to cbFree.
void SzListDropHoles(PQLIBSZLIST psl);

// Orders the item offsets by the mode's comparison (holes must be gone).
void SzListSortItems(PQLIBSZLIST psl, uint32_t mode);

// Compares two texts in a sorted mode's order: -1, 0, 1, or -2 when the
// comparison could not be made. Mode QLIBSZLIST_SORT_NOCASE orders valid
// UTF-8 texts as QLIBCUnicodeUTF8StrCaseCmp does and puts texts that are not
// UTF-8 after them, byte-wise among themselves, so the order is total.
int SzListCompare(uint32_t mode, const char *szA, const char *szB);

// Binary search of sz in a list sorted in mode: the index of an equal item
// with *pbFound true, else the insertion point. A comparison that fails
// ends the search as not found.
int SzListBinarySearch(const QLIBSZLIST *psl, uint32_t mode, const char *sz, bool *pbFound);

// First item (holes skipped) equal to sz in mode's comparison, or -1.
int SzListLinearFind(const QLIBSZLIST *psl, uint32_t mode, const char *sz);
