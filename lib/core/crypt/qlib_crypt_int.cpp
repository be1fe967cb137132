// Key material and table setup of the scrambler's rotor machine, and the
// one-line Base64 result area.
//
// The key material is a phrase and a salt given to crypt() in its traditional
// DES form, plus a starting value for the table generator. The setting file
// may replace the compiled-in values; those must never change, since every
// stored value of earlier releases was scrambled with them. A setting file
// that is not root's own and private, or holds anything unexpected, is
// refused outright: scrambling with a key other than the intended one would
// write values that later read back as garbage.
#include "qlib_crypt_int.h"

#include <crypt.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <sys/stat.h>
#include <syslog.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "qlib_crypt.h"
#include "qlib_err.h"
#include "qlib_guard.h"

CRYPTROTOR gCryptStringRotor;

namespace
{

struct CRYPTKEY {
    std::string szPhrase;
    std::string szSalt;
    int32_t nSeed;
};

// The values every release has used; the setting file may restate them.
const CRYPTKEY kDefaultKeys[] = {
    {"Qr7vLk2#p", "Ws", 1967213},    // CRYPT_INSTANCE_STRING
    {"db9Qx!m4T", "Hdb", -20490311}, // CRYPT_INSTANCE_DB
};

const char *const kKeyNames[][3] = {
    {"string_phrase", "string_salt", "string_seed"},
    {"db_phrase", "db_salt", "db_seed"},
};

std::string_view Trim(std::string_view sv)
{
    const char *szBlank = " \t\r\n";
    size_t first = sv.find_first_not_of(szBlank);
    if (first == std::string_view::npos) {
        return {};
    }
    sv = sv.substr(first, sv.find_last_not_of(szBlank) - first + 1);
    if (sv.size() >= 2 && sv.front() == '"' && sv.back() == '"') {
        sv = sv.substr(1, sv.size() - 2);
    }
    return sv;
}

bool IsValidPhrase(std::string_view sv)
{
    if (sv.empty() || sv.size() > 255) {
        return false;
    }
    for (unsigned char c : sv) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

// Salt letters of the traditional DES form; a third letter is ignored by
// crypt() but kept, as the database instance has always had three.
bool IsValidSalt(std::string_view sv)
{
    if (sv.size() != 2 && sv.size() != 3) {
        return false;
    }
    for (char c : sv) {
        bool blOk = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '/';
        if (!blOk) {
            return false;
        }
    }
    return true;
}

bool ParseSeed(std::string_view sv, int32_t *pnSeed)
{
    std::string szSeed(sv);
    if (szSeed.empty()) {
        return false;
    }
    char *pEnd = nullptr;
    errno = 0;
    long long llSeed = strtoll(szSeed.c_str(), &pEnd, 10);
    if (errno != 0 || *pEnd != '\0' || llSeed < INT32_MIN || llSeed > INT32_MAX) {
        return false;
    }
    *pnSeed = static_cast<int32_t>(llSeed);
    return true;
}

// Fills *pKey with the instance's key material: the defaults, overridden by
// the setting file's keys when the file exists. -1 (logged) when the file
// exists but cannot be used.
int KeyLoad(CRYPTINSTANCE instance, CRYPTKEY *pKey)
{
    *pKey = kDefaultKeys[instance];

    FilePtr fp(fopen(QLIB_CRYPT_KEY_FILE, "re"));
    if (!fp) {
        if (errno == ENOENT) {
            return 0;
        }
        QLIB_LOGERR("[%s] scrambler key setting cannot be read, errno=%d/%m", QLIB_CRYPT_KEY_FILE, errno);
        return -1;
    }
    struct stat st;
    if (fstat(fileno(fp.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & 077) != 0) {
        QLIB_LOGERR("[%s] scrambler key setting refused: it must be a regular file of root with mode 0600",
                    QLIB_CRYPT_KEY_FILE);
        return -1;
    }

    char szLine[1024];
    int iLine = 0;
    while (fgets(szLine, sizeof(szLine), fp.get())) {
        ++iLine;
        std::string_view svLine(szLine);
        if (!svLine.empty() && svLine.back() != '\n' && !feof(fp.get())) {
            QLIB_LOGERR("[%s] scrambler key setting refused: line %d is too long", QLIB_CRYPT_KEY_FILE, iLine);
            return -1;
        }
        std::string_view svTrimmed = Trim(svLine);
        if (svTrimmed.empty() || svTrimmed.front() == '#') {
            continue;
        }
        size_t posEq = svLine.find('=');
        if (posEq == std::string_view::npos) {
            QLIB_LOGERR("[%s] scrambler key setting refused: line %d is not key=value", QLIB_CRYPT_KEY_FILE, iLine);
            return -1;
        }
        std::string_view svKey = Trim(svLine.substr(0, posEq));
        std::string_view svValue = Trim(svLine.substr(posEq + 1));

        bool blKnown = false;
        bool blValid = true;
        for (int iInstance = 0; iInstance < 2; ++iInstance) {
            const char *const *rgszNames = kKeyNames[iInstance];
            bool blMine = iInstance == instance;
            if (svKey == rgszNames[0]) {
                blKnown = true;
                blValid = IsValidPhrase(svValue);
                if (blValid && blMine) {
                    pKey->szPhrase = svValue;
                }
            } else if (svKey == rgszNames[1]) {
                blKnown = true;
                blValid = IsValidSalt(svValue);
                if (blValid && blMine) {
                    pKey->szSalt = svValue;
                }
            } else if (svKey == rgszNames[2]) {
                blKnown = true;
                int32_t nSeed = 0;
                blValid = ParseSeed(svValue, &nSeed);
                if (blValid && blMine) {
                    pKey->nSeed = nSeed;
                }
            }
        }
        if (!blKnown || !blValid) {
            QLIB_LOGERR("[%s] scrambler key setting refused: line %d has %s key [%.*s]", QLIB_CRYPT_KEY_FILE, iLine,
                        blKnown ? "a bad value for" : "an unknown", static_cast<int>(svKey.size()), svKey.data());
            return -1;
        }
    }
    if (ferror(fp.get())) {
        QLIB_LOGERR("[%s] scrambler key setting cannot be read, errno=%d/%m", QLIB_CRYPT_KEY_FILE, errno);
        return -1;
    }
    return 0;
}

} // namespace

int CRYPTRotorBuild(CRYPTINSTANCE instance, CRYPTROTOR *pRotor)
{
    CRYPTKEY key;
    if (KeyLoad(instance, &key) != 0) {
        return -1;
    }

    // crypt_r, not crypt(): a caller may still hold the static result of
    // its own crypt() call (a password hash) across a scramble.
    auto pData = std::make_unique<crypt_data>();
    const char *szHash = crypt_r(key.szPhrase.c_str(), key.szSalt.c_str(), pData.get());
    if (!szHash || szHash[0] == '*' || strlen(szHash) != 13) {
        QLIB_LOGERR("crypt() gave no DES hash for the scrambler key, errno=%d/%m", errno);
        return -1;
    }
    // Twelve characters and a zero byte, which takes part in the walk.
    unsigned char rgKey[13];
    memcpy(rgKey, szHash, 12);
    rgKey[12] = 0;

    // The generator wraps around as signed 32-bit arithmetic does on the
    // appliance; unsigned arithmetic gives the same bits without overflow.
    uint32_t uSeed = static_cast<uint32_t>(key.nSeed);
    for (uint32_t i = 0; i < 13; ++i) {
        uSeed = uSeed * rgKey[i] + i;
    }
    for (int i = 0; i < 256; ++i) {
        pRotor->rgRotor[i] = static_cast<unsigned char>(i);
        pRotor->rgReflect[i] = 0;
    }
    for (int s = 0; s < 256; ++s) {
        int k = 255 - s;
        uSeed = 5 * uSeed + rgKey[s % 13];
        // C's remainder: the sign of the seed.
        uint32_t r = static_cast<uint32_t>(static_cast<int32_t>(uSeed) % 65521);

        int iSwap = static_cast<int>((r & 0xFF) % static_cast<uint32_t>(k + 1));
        unsigned char bTmp = pRotor->rgRotor[k];
        pRotor->rgRotor[k] = pRotor->rgRotor[iSwap];
        pRotor->rgRotor[iSwap] = bTmp;

        // Every slot above k is paired, so an unpaired k always finds an
        // unpaired partner below it, and k never reaches 0 unpaired.
        if (k > 0 && pRotor->rgReflect[k] == 0) {
            int j = static_cast<int>(((r >> 8) & 0xFF) % static_cast<uint32_t>(k));
            while (pRotor->rgReflect[j] != 0) {
                j = (j + 1) % k;
            }
            pRotor->rgReflect[k] = static_cast<unsigned char>(j);
            pRotor->rgReflect[j] = static_cast<unsigned char>(k);
        }
    }
    for (int i = 0; i < 256; ++i) {
        pRotor->rgInverse[pRotor->rgRotor[i]] = static_cast<unsigned char>(i);
    }
    for (unsigned x = 0; x < 256; ++x) {
        pRotor->rgTurn0[x] = pRotor->rgInverse[pRotor->rgReflect[pRotor->rgRotor[x]]];
    }
    return 0;
}

namespace
{

// The first turn, 64 bytes at a time where the processor permutes bytes
// by a vector of indexes (the 256-byte table as two halves of 128).
#if defined(__x86_64__) && defined(__GNUC__)
#define CRYPT_HAVE_VBMI 1
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void
RunTurn0Vbmi(const unsigned char *pTable, const unsigned char *pIn, size_t cb, unsigned char *pOut)
{
    const __m512i lo = _mm512_loadu_si512(pTable);
    const __m512i lo2 = _mm512_loadu_si512(pTable + 64);
    const __m512i hi = _mm512_loadu_si512(pTable + 128);
    const __m512i hi2 = _mm512_loadu_si512(pTable + 192);
    alignas(64) static const unsigned char rgIota[64] = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
        22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
        44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
    const __m512i iota = _mm512_load_si512(rgIota);
    for (size_t i = 0; i < cb; i += 64) {
        size_t cbChunk = cb - i < 64 ? cb - i : 64;
        __mmask64 mask = cbChunk == 64 ? ~__mmask64(0) : (__mmask64(1) << cbChunk) - 1;
        __m512i step = _mm512_add_epi8(iota, _mm512_set1_epi8(static_cast<char>(i)));
        __m512i x = _mm512_add_epi8(_mm512_maskz_loadu_epi8(mask, pIn + i), step);
        __m512i vLo = _mm512_permutex2var_epi8(lo, x, lo2);
        __m512i vHi = _mm512_permutex2var_epi8(hi, x, hi2);
        __m512i v = _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), vLo, vHi);
        _mm512_mask_storeu_epi8(pOut + i, mask, _mm512_sub_epi8(v, step));
    }
}
#endif

bool HaveVbmi()
{
#ifdef CRYPT_HAVE_VBMI
    static const bool blHave = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
    return blHave;
#else
    return false;
#endif
}

} // namespace

void CRYPTRotorRun(const CRYPTROTOR *pRotor, const unsigned char *pIn, size_t cb, unsigned char *pOut)
{
    size_t cbFirst = cb < 256 ? cb : 256;
#ifdef CRYPT_HAVE_VBMI
    if (cbFirst >= 16 && HaveVbmi()) {
        RunTurn0Vbmi(pRotor->rgTurn0, pIn, cbFirst, pOut);
    } else
#endif
    {
        for (size_t i = 0; i < cbFirst; ++i) {
            pOut[i] = static_cast<unsigned char>(pRotor->rgTurn0[(pIn[i] + i) & 0xFF] - i);
        }
    }
    unsigned step = 0;
    unsigned turn = 1;
    for (size_t i = cbFirst; i < cb; ++i) {
        unsigned a = pRotor->rgRotor[(pIn[i] + step) & 0xFF];
        unsigned b = pRotor->rgReflect[(a + turn) & 0xFF];
        unsigned c = pRotor->rgInverse[(b - turn) & 0xFF];
        pOut[i] = static_cast<unsigned char>((c - step) & 0xFF);
        if (++step > 255) {
            step = 0;
            turn = (turn + 1) & 0xFF;
        }
    }
}

// The one-line area: an input too long for it fails instead of being cut,
// since a cut secret would read back as another one.
namespace
{
char gszBase64OneLine[QLIB_BASE64_ONE_LINE_SIZE];
} // namespace

char *CRYPTBase64OneLine(const unsigned char *pb, int cb, bool blStop)
{
    if (cb < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    size_t cbUsed = static_cast<size_t>(cb);
    if (blStop) {
        for (size_t i = 0; i < cbUsed; i += 3) {
            if (pb[i] == 0) {
                cbUsed = i;
                break;
            }
        }
    }
    if (cbUsed > QLIB_BASE64_ONE_LINE_MAX_INPUT) {
        memset(gszBase64OneLine, 0, sizeof(gszBase64OneLine));
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return nullptr;
    }
    QORVEncodingBase64Encode(pb, cbUsed, gszBase64OneLine, sizeof(gszBase64OneLine), 0);
    return gszBase64OneLine;
}
