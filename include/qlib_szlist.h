// The string list: the system's container for names, lines and fields.
//
// A list is one heap block: a header, an array of item offsets growing up
// from the header, and the texts packed down from the block's end. Every
// reference inside the block is a 32-bit offset from the block's start, so
// the block can be copied or stored byte for byte. Operations that may need
// more room double the block, which moves it; they take the caller's handle
// by reference and update it.
#pragma once

#include <cstdint>

// Sort modes (sortMode) and flags of QLIBCSzListSort.
enum : uint32_t {
    QLIBSZLIST_UNSORTED = 0,
    QLIBSZLIST_SORT_CASE = 1,      // byte-wise (strcmp) order
    QLIBSZLIST_SORT_NOCASE = 0x10, // QLIBCUnicodeUTF8StrCaseCmp order
};

// Flags of QLIBCSzListOr.
enum : int {
    QLIBSZLIST_OR_IN_PLACE = 0,
    QLIBSZLIST_OR_NEW = 0x1000, // the union goes into a new list
};

// Bytes of the header before the item offsets; the smallest block.
enum : uint32_t {
    QLIBSZLIST_HEADER_SIZE = 24,
    QLIBSZLIST_MIN_SIZE = 512,
};

struct QLIBSZLIST {
    uint32_t cbAlloc;  // size of the whole block in bytes
    uint32_t nItem;    // number of items
    uint32_t cbFree;   // free bytes between the item offsets and the lowest text
    uint32_t sortMode; // QLIBSZLIST_UNSORTED, _SORT_CASE or _SORT_NOCASE
    uint32_t offLow;   // offset of the lowest text byte in use (cbAlloc when none)
    uint32_t offEmpty; // offset of the block's last byte, always 0: the shared empty text
    // nItem text offsets; an item at offEmpty is a hole that reads as the
    // empty text. Read items with QLIBCSzListGet.
    uint32_t rgoffItem[];
};
typedef QLIBSZLIST *PQLIBSZLIST;

// A new empty list of max(cb, 512) bytes, or null (0x0200).
PQLIBSZLIST QLIBCSzListAlloc(int cb);
// Frees the block; null is allowed.
void QLIBCSzListFree(PQLIBSZLIST psl);
// Text of item idx (the empty text for a hole), or null (0x0D00).
const char *QLIBCSzListGet(PQLIBSZLIST psl, int idx);

// Inserts a copy of sz at idx (a sorted list places it at its sorted
// position instead; an idx past the end leaves holes before it). Returns the
// index where it went, or -1.
int QLIBCSzListInsert(PQLIBSZLIST *ppsl, int idx, const char *sz);
// Insert at the end / at the start (sorted lists: at the sorted position).
int QLIBCSzListPush(PQLIBSZLIST *ppsl, const char *sz);
int QLIBCSzListUnshift(PQLIBSZLIST *ppsl, const char *sz);

// Removes item idx / the last / the first item and returns its text, which
// stays in the block until the list grows; null with 0x0D00.
const char *QLIBCSzListRemove(PQLIBSZLIST psl, int idx);
const char *QLIBCSzListPop(PQLIBSZLIST psl);
const char *QLIBCSzListShift(PQLIBSZLIST psl);

// Replaces item idx by a copy of sz. Returns idx (unsorted) or the text's new
// index (sorted), or -1.
int QLIBCSzListSet(PQLIBSZLIST *ppsl, int idx, const char *sz);
// Empties the list, keeping its size and sort mode; returns it.
PQLIBSZLIST QLIBCSzListReset(PQLIBSZLIST psl);
// Sorts an unsorted list (flags QLIBSZLIST_SORT_CASE or _SORT_NOCASE; holes
// dropped) and records flags as the sort mode; 0 marks it unsorted.
// Returns 0, or -1 for a null list (0x0D00).
int QLIBCSzListSort(PQLIBSZLIST psl, uint32_t flags);

// Index of an item equal to sz byte-wise / without regard to case, or -1
// (0x0D00 for null arguments or a list sorted in the other mode).
int QLIBCSzListFind(PQLIBSZLIST psl, const char *sz);
int QLIBCSzListCaseFind(PQLIBSZLIST psl, const char *sz);

// Union of pslSrc into *ppslDst (flags QLIBSZLIST_OR_IN_PLACE) or into a new
// list (QLIBSZLIST_OR_NEW). Returns the list holding the union, or null.
PQLIBSZLIST QLIBCSzListOr(PQLIBSZLIST *ppslDst, PQLIBSZLIST pslSrc, int flags);

// A copy of the list in a block of twice the size, the old block freed; or
// null with 0x0200, the old block kept.
PQLIBSZLIST QLIBCSzListExpand(PQLIBSZLIST psl);
