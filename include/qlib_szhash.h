// The string hash: text keys to text values, for the pairs of a
// configuration file or section, the settings handed to a writer and the
// arguments of a plug-in hook.
//
// A hash is one heap block: a header, an open-addressing slot table and a
// text area in which each pair stores its key and then its value. Every
// reference inside the block is a 32-bit offset from the block's start (0
// for none). A hash short of slots or text room is rebuilt into a larger
// block, which moves it; QLIBCSzHashSetValue takes the handle by reference.
// Keys are compared byte-wise; their order (slot order) is not the order of
// insertion.
#pragma once

#include <cstdint>

#include "qlib_szlist.h"

enum : uint32_t {
    QLIBSZHASH_HEADER_SIZE = 20,
    QLIBSZHASH_SLOT_SIZE = 8,
    QLIBSZHASH_FIRST_SLOTS = 31,
    QLIBSZHASH_MIN_TEXT = 512,
};

// A slot is empty (both 0, never used since the table was made), in use
// (offKey set) or removed (offKey 0, offValue set); removed slots do not
// end a probe.
struct QLIBSZHASHSLOT {
    uint32_t offKey;
    uint32_t offValue;
};

struct QLIBSZHASH {
    uint32_t cbStr;          // size of the text area in bytes
    uint32_t cbFree;         // bytes of the text area not yet used
    uint32_t nSlot;          // number of slots
    uint32_t nItem;          // number of pairs stored
    uint32_t offNext;        // offset of the next free byte of the text area
    QLIBSZHASHSLOT rgSlot[]; // nSlot slots, then the text area
};
typedef QLIBSZHASH *PQLIBSZHASH;

// A new hash of 31 slots and a text area of max(cb, 512) bytes, or null
// (0x0200).
PQLIBSZHASH QLIBCSzHashAlloc(int cb);
// A new hash of the given sizes, or null (0x0200; 0x0D00 for fewer than 2
// slots or a negative text size).
PQLIBSZHASH QLIBCSzHashAllocator(int nSlot, int cbStr);
// Frees the block; null is allowed.
void QLIBCSzHashFree(PQLIBSZHASH psh);

// The value of szKey, or null when absent (no code).
const char *QLIBCSzHashGetValue(PQLIBSZHASH psh, const char *szKey);
// Stores a copy of the pair, replacing the value of an existing key.
// Returns the slot index, or -1 (0x0200 when the hash cannot grow).
int QLIBCSzHashSetValue(PQLIBSZHASH *ppsh, const char *szKey, const char *szValue);
// Removes the key and returns its value, which stays in the block until the
// hash is rebuilt or cleared; null when absent (no code).
const char *QLIBCSzHashRemoveKey(PQLIBSZHASH psh, const char *szKey);
// Removes every pair and empties the text area; returns the hash.
PQLIBSZHASH QLIBCSzHashClear(PQLIBSZHASH psh);
// Pushes every key, in slot order, into the caller's list and returns the
// number of keys; with ppsl null it only counts. -1 for a null hash or a
// failed push.
int QLIBCSzHashEnumKey(PQLIBSZHASH psh, PQLIBSZLIST *ppsl);
