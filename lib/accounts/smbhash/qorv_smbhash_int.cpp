// The DES bit-array routines and the MD4 block function of the LM and NT
// hashes (MD4 as RFC 1320 gives it).
#include "qorv_smbhash_int.h"

#include <cstring>

// Expands each byte into one entry per bit, most significant first: 0xA0 gives 1,0,1,0,0,0,0,0.
// pBits needs cbBytes * 8 entries.
void DESBitsFromBytes(unsigned char *pBits, const unsigned char *pBytes, size_t cbBytes)
{
    for (size_t i = 0; i < cbBytes * 8; ++i) {
        pBits[i] = static_cast<unsigned char>((pBytes[i / 8] >> (7 - i % 8)) & 1);
    }
}

// pBytes is zeroed first and bits are only ORed in, so each entry is expected to be 0 or 1, as
// DESBitsFromBytes produces.
void DESBytesFromBits(unsigned char *pBytes, const unsigned char *pBits, size_t cbBytes)
{
    memset(pBytes, 0, cbBytes);
    for (size_t i = 0; i < cbBytes * 8; ++i) {
        pBytes[i / 8] = static_cast<unsigned char>(pBytes[i / 8] | (pBits[i] << (7 - i % 8)));
    }
}

// Table entries count from 1, hence the -1. pOut must not overlap pIn, since pIn is still read
// while pOut is being written.
void DESPermute(unsigned char *pOut, const unsigned char *pIn, const unsigned char *pTable, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        pOut[i] = pIn[pTable[i] - 1];
    }
}

// Works through a 64-entry scratch array, so n is at most 64. For example, n = 28 and count = 1
// moves the bit at 0 to position 27.
void DESRotateLeft(unsigned char *pBits, size_t n, size_t count)
{
    unsigned char rgTmp[64];
    for (size_t i = 0; i < n; ++i) {
        rgTmp[i] = pBits[(i + count) % n];
    }
    memcpy(pBits, rgTmp, n);
}

void DESJoin(unsigned char *pOut, const unsigned char *pA, size_t nA, const unsigned char *pB, size_t nB)
{
    memmove(pOut, pA, nA);
    memmove(pOut + nA, pB, nB);
}

void DESXor(unsigned char *pOut, const unsigned char *pA, const unsigned char *pB, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        pOut[i] = static_cast<unsigned char>(pA[i] ^ pB[i]);
    }
}

// Shared MD4 chaining state. MD4Init sets it, each MD4Transform adds into it, the caller reads the
// digest from it, and MD4Clear wipes it, so only one hash can run at a time.
uint32_t g_rgMD4State[4];

namespace
{

inline uint32_t F(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & y) | (~x & z);
}
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & y) | (x & z) | (y & z);
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}
inline uint32_t RotateLeft(uint32_t x, int s)
{
    // The shifts used here run from 3 to 19, so neither shift reaches 32.
    return (x << s) | (x >> (32 - s));
}
// Copies the 16 words of a block out of their little-endian bytes.
void CopyWords(uint32_t *pX, const unsigned char *pBlock)
{
    for (size_t i = 0; i < 16; ++i) {
        pX[i] = static_cast<uint32_t>(pBlock[4 * i]) | static_cast<uint32_t>(pBlock[4 * i + 1]) << 8 |
                static_cast<uint32_t>(pBlock[4 * i + 2]) << 16 | static_cast<uint32_t>(pBlock[4 * i + 3]) << 24;
    }
}

} // namespace

void MD4Init()
{
    g_rgMD4State[0] = 0x67452301;
    g_rgMD4State[1] = 0xefcdab89;
    g_rgMD4State[2] = 0x98badcfe;
    g_rgMD4State[3] = 0x10325476;
}

// Consumes exactly one 64-byte block; the caller adds the padding and length block.
void MD4Transform(const unsigned char *pBlock)
{
    uint32_t X[16];
    CopyWords(X, pBlock);
    uint32_t a = g_rgMD4State[0], b = g_rgMD4State[1], c = g_rgMD4State[2], d = g_rgMD4State[3];

    static const int rgS1[4] = {3, 7, 11, 19};
    for (int k = 0; k < 16; k += 4) {
        a = RotateLeft(a + F(b, c, d) + X[k], rgS1[0]);
        d = RotateLeft(d + F(a, b, c) + X[k + 1], rgS1[1]);
        c = RotateLeft(c + F(d, a, b) + X[k + 2], rgS1[2]);
        b = RotateLeft(b + F(c, d, a) + X[k + 3], rgS1[3]);
    }
    static const int rgS2[4] = {3, 5, 9, 13};
    // Round 2 takes words column by column: 0,4,8,12, then 1,5,9,13, and so on.
    for (int k = 0; k < 4; ++k) {
        a = RotateLeft(a + G(b, c, d) + X[k] + 0x5A827999u, rgS2[0]);
        d = RotateLeft(d + G(a, b, c) + X[k + 4] + 0x5A827999u, rgS2[1]);
        c = RotateLeft(c + G(d, a, b) + X[k + 8] + 0x5A827999u, rgS2[2]);
        b = RotateLeft(b + G(c, d, a) + X[k + 12] + 0x5A827999u, rgS2[3]);
    }
    static const int rgS3[4] = {3, 9, 11, 15};
    static const int rgOrder3[4] = {0, 2, 1, 3};
    // Offsets 0, 8, 4, 12 over k in 0, 2, 1, 3 give the word order
    // 0,8,4,12,2,10,6,14,1,9,5,13,3,11,7,15.
    for (int k : rgOrder3) {
        a = RotateLeft(a + H(b, c, d) + X[k] + 0x6ED9EBA1u, rgS3[0]);
        d = RotateLeft(d + H(a, b, c) + X[k + 8] + 0x6ED9EBA1u, rgS3[1]);
        c = RotateLeft(c + H(d, a, b) + X[k + 4] + 0x6ED9EBA1u, rgS3[2]);
        b = RotateLeft(b + H(c, d, a) + X[k + 12] + 0x6ED9EBA1u, rgS3[3]);
    }

    g_rgMD4State[0] += a;
    g_rgMD4State[1] += b;
    g_rgMD4State[2] += c;
    g_rgMD4State[3] += d;
    // The words are the password's; leave nothing of them on the stack.
    volatile uint32_t *pWipe = X;
    // Writing through a volatile pointer keeps the compiler from dropping these stores as dead.
    for (int i = 0; i < 16; ++i) {
        pWipe[i] = 0;
    }
}

void MD4Clear()
{
    volatile uint32_t *pWipe = g_rgMD4State;
    for (int i = 0; i < 4; ++i) {
        pWipe[i] = 0;
    }
}

// Stores little-endian: 0x12345678 becomes 78 56 34 12.
void MD4StoreLE32(unsigned char *pOut, uint32_t value)
{
    pOut[0] = static_cast<unsigned char>(value);
    pOut[1] = static_cast<unsigned char>(value >> 8);
    pOut[2] = static_cast<unsigned char>(value >> 16);
    pOut[3] = static_cast<unsigned char>(value >> 24);
}
