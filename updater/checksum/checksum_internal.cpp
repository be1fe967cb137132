// The POSIX cksum CRC and the manifest field reader of the checksum family.
//
// The CRC runs at the speed of the system's cksum: on x86-64 processors
// with carry-less multiplication it folds 64 bytes per step, elsewhere it
// uses eight tables of 256 words.

#include "checksum_internal.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{

constexpr uint64_t kPoly = 0x104C11DB7ULL;

struct CrcTables {
    uint32_t t[8][256];

    CrcTables()
    {
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t r = b << 24;
            for (int i = 0; i < 8; ++i) {
                r = (r & 0x80000000U) ? (r << 1) ^ static_cast<uint32_t>(kPoly) : r << 1;
            }
            t[0][b] = r;
        }
        for (int k = 1; k < 8; ++k) {
            for (uint32_t b = 0; b < 256; ++b) {
                uint32_t prev = t[k - 1][b];
                t[k][b] = (prev << 8) ^ t[0][prev >> 24];
            }
        }
    }
};

const CrcTables &Tables()
{
    static const CrcTables tables;
    return tables;
}

uint32_t TableUpdate(uint32_t crc, const unsigned char *p, size_t cb)
{
    const auto &t = Tables().t;
    while (cb >= 8) {
        uint32_t x = crc ^ (static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                            static_cast<uint32_t>(p[2]) << 8 | p[3]);
        crc = t[7][x >> 24] ^ t[6][(x >> 16) & 0xFF] ^ t[5][(x >> 8) & 0xFF] ^ t[4][x & 0xFF] ^ t[3][p[4]] ^
              t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        cb -= 8;
    }
    while (cb-- > 0) {
        crc = (crc << 8) ^ t[0][(crc >> 24) ^ *p++];
    }
    return crc;
}

#if defined(__x86_64__)

// x^n mod P, the folding constants.
uint64_t XPowMod(unsigned n)
{
    uint64_t r = 1;
    while (n-- > 0) {
        r <<= 1;
        if (r & (1ULL << 32)) {
            r ^= kPoly;
        }
    }
    return r;
}

bool HasClmul()
{
    static const bool fHas = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return fHas;
}

// A 128-bit value whose bit i is the coefficient of x^i: the bytes are
// reversed, as the first byte of the data carries the highest powers.
__attribute__((target("pclmul,sse4.1"))) __m128i Load(const unsigned char *p)
{
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), reverse);
}

// A(x) * x^d mod P, reduced to under 128 bits: the constant k holds
// x^(d+64) mod P in its high and x^d mod P in its low half.
__attribute__((target("pclmul,sse4.1"))) __m128i Fold(__m128i a, __m128i k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), _mm_clmulepi64_si128(a, k, 0x00));
}

// Needs cb >= 64. Four accumulators each take every fourth 16-byte block;
// they stay congruent to their share of the data modulo P, are then joined
// into one, and the table finishes on that remainder and the tail.
__attribute__((target("pclmul,sse4.1"))) uint32_t ClmulUpdate(uint32_t crc, const unsigned char *p, size_t cb)
{
    static const __m128i k512 =
        _mm_set_epi64x(static_cast<long long>(XPowMod(512 + 64)), static_cast<long long>(XPowMod(512)));
    static const __m128i k128 =
        _mm_set_epi64x(static_cast<long long>(XPowMod(128 + 64)), static_cast<long long>(XPowMod(128)));
    // The register so far weighs as much as the first four bytes to come.
    __m128i a0 = _mm_xor_si128(Load(p), _mm_set_epi32(static_cast<int>(crc), 0, 0, 0));
    __m128i a1 = Load(p + 16);
    __m128i a2 = Load(p + 32);
    __m128i a3 = Load(p + 48);
    p += 64;
    cb -= 64;
    while (cb >= 64) {
        a0 = _mm_xor_si128(Fold(a0, k512), Load(p));
        a1 = _mm_xor_si128(Fold(a1, k512), Load(p + 16));
        a2 = _mm_xor_si128(Fold(a2, k512), Load(p + 32));
        a3 = _mm_xor_si128(Fold(a3, k512), Load(p + 48));
        p += 64;
        cb -= 64;
    }
    __m128i a = _mm_xor_si128(Fold(a0, k128), a1);
    a = _mm_xor_si128(Fold(a, k128), a2);
    a = _mm_xor_si128(Fold(a, k128), a3);
    while (cb >= 16) {
        a = _mm_xor_si128(Fold(a, k128), Load(p));
        p += 16;
        cb -= 16;
    }
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    unsigned char abRest[16];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(abRest), _mm_shuffle_epi8(a, reverse));
    return TableUpdate(TableUpdate(0, abRest, sizeof(abRest)), p, cb);
}

#endif

} // namespace

uint32_t ChecksumCrcUpdate(uint32_t ulCrc, const unsigned char *p, size_t cb)
{
#if defined(__x86_64__)
    if (cb >= 64 && HasClmul()) {
        return ClmulUpdate(ulCrc, p, cb);
    }
#endif
    return TableUpdate(ulCrc, p, cb);
}

uint32_t ChecksumCrcFinish(uint32_t ulCrc, uint64_t cbTotal)
{
    // The length follows the data, least significant byte first, in as
    // few bytes as it needs.
    for (; cbTotal != 0; cbTotal >>= 8) {
        unsigned char b = static_cast<unsigned char>(cbTotal & 0xFF);
        ulCrc = TableUpdate(ulCrc, &b, 1);
    }
    return ~ulCrc;
}

bool ChecksumNextField(const char *&p, size_t cbMax, std::string &field)
{
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    if (*p == '\0' || *p == '\n') {
        return false;
    }
    const char *pStart = p;
    while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n' && static_cast<size_t>(p - pStart) < cbMax) {
        ++p;
    }
    field.assign(pStart, p);
    return true;
}
