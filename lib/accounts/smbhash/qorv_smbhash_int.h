// What the two hashes share inside: the bit-array routines of DES and the
// MD4 block function over the family's static MD4 state.
#pragma once

#include <cstddef>
#include <cstdint>

// DES on bit arrays: one byte per bit, most significant bit of a byte first.
void DESBitsFromBytes(unsigned char *pBits, const unsigned char *pBytes, size_t cbBytes);
void DESBytesFromBits(unsigned char *pBytes, const unsigned char *pBits, size_t cbBytes);
// pOut[i] = pIn[table[i] - 1] for the n entries of the table.
void DESPermute(unsigned char *pOut, const unsigned char *pIn, const unsigned char *pTable, size_t n);
// Rotates n bits left by count places.
void DESRotateLeft(unsigned char *pBits, size_t n, size_t count);
// pOut = pA followed by pB.
void DESJoin(unsigned char *pOut, const unsigned char *pA, size_t nA, const unsigned char *pB, size_t nB);
// pOut[i] = pA[i] ^ pB[i].
void DESXor(unsigned char *pOut, const unsigned char *pA, const unsigned char *pB, size_t n);

// MD4: the state words, set to the initial values by MD4Init, one 64-byte
// block folded in by MD4Transform, and MD4Clear wiping them after a hash.
extern uint32_t g_rgMD4State[4];
void MD4Init();
void MD4Transform(const unsigned char *pBlock);
void MD4Clear();
// A little-endian store of one word.
void MD4StoreLE32(unsigned char *pOut, uint32_t value);
