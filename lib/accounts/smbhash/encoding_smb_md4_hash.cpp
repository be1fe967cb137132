// The NT hash of the Samba password file: MD4 of the password in UTF-16
// little-endian. The UTF-8 text is decoded by hand; a character beyond the
// Basic Multilingual Plane becomes its surrogate pair, as Windows hashes it,
// and bytes that are no UTF-8 end the text there.
#include <cstring>

#include "qlib_err.h"
#include "qorv_smbhash.h"
#include "qorv_smbhash_int.h"

namespace
{

// Units of the text buffer; the last is always 0, so at most 127 are hashed.
constexpr int kUnits = 128;

// Decodes szText into at most kUnits - 1 units of pUnits. Returns the number
// of units; *pnChars is the number of characters decoded, *pblBad tells
// whether decoding stopped at a byte that is no UTF-8.
int DecodeUtf8(const unsigned char *p, uint16_t *pUnits, int *pnChars, bool *pblBad)
{
    int nUnits = 0;
    *pnChars = 0;
    *pblBad = false;
    while (*p && nUnits < kUnits - 1) {
        uint32_t cp;
        int cbSeq;
        if (p[0] < 0x80) {
            cp = p[0];
            cbSeq = 1;
        } else if ((p[0] & 0xE0) == 0xC0) {
            cp = p[0] & 0x1Fu;
            cbSeq = 2;
        } else if ((p[0] & 0xF0) == 0xE0) {
            cp = p[0] & 0x0Fu;
            cbSeq = 3;
        } else if ((p[0] & 0xF8) == 0xF0) {
            cp = p[0] & 0x07u;
            cbSeq = 4;
        } else {
            *pblBad = true;
            break;
        }
        int i = 1;
        for (; i < cbSeq && (p[i] & 0xC0) == 0x80; ++i) {
            cp = cp << 6 | (p[i] & 0x3Fu);
        }
        if (i < cbSeq || cp > 0x10FFFF) {
            *pblBad = true;
            break;
        }
        if (cp >= 0x10000) {
            // A pair that no longer fits is left out whole, never halved.
            if (nUnits + 2 > kUnits - 1) {
                break;
            }
            cp -= 0x10000;
            pUnits[nUnits++] = static_cast<uint16_t>(0xD800 | (cp >> 10));
            pUnits[nUnits++] = static_cast<uint16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            pUnits[nUnits++] = static_cast<uint16_t>(cp);
        }
        ++*pnChars;
        p += cbSeq;
    }
    return nUnits;
}

} // namespace

int QORVEncodingSmbMD4Hash(const char *szPasswd, unsigned char *pHash, size_t cbHash)
{
    if (!szPasswd || !pHash) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (cbHash < QORV_SMB_HASH_LEN) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    uint16_t rgUnits[kUnits] = {};
    int nChars = 0;
    bool blBad = false;
    int nUnits = DecodeUtf8(reinterpret_cast<const unsigned char *>(szPasswd), rgUnits, &nChars, &blBad);
    if (blBad) {
        QLIB_LOGERR("Bad UTF-8 character after [%d]-th character of string", nChars);
    }
    // A zero unit (from an overlong form of NUL) ends the text as well.
    int nLen = 0;
    while (nLen < nUnits && rgUnits[nLen] != 0) {
        ++nLen;
    }

    unsigned char rgBytes[2 * kUnits] = {};
    for (size_t i = 0; i < static_cast<size_t>(nLen); ++i) {
        rgBytes[2 * i] = static_cast<unsigned char>(rgUnits[i]);
        rgBytes[2 * i + 1] = static_cast<unsigned char>(rgUnits[i] >> 8);
    }
    size_t cbText = 2 * static_cast<size_t>(nLen);

    MD4Init();
    const unsigned char *p = rgBytes;
    size_t cbLeft = cbText;
    while (cbLeft > 64) {
        MD4Transform(p);
        p += 64;
        cbLeft -= 64;
    }
    unsigned char rgBlock[128] = {};
    memcpy(rgBlock, p, cbLeft);
    rgBlock[cbLeft] = 0x80;
    size_t cbPadded = cbLeft <= 55 ? 64 : 128;
    MD4StoreLE32(rgBlock + cbPadded - 8, static_cast<uint32_t>(cbText * 8));
    MD4Transform(rgBlock);
    if (cbPadded == 128) {
        MD4Transform(rgBlock + 64);
    }
    for (size_t i = 0; i < 4; ++i) {
        MD4StoreLE32(pHash + 4 * i, g_rgMD4State[i]);
    }

    explicit_bzero(rgUnits, sizeof(rgUnits));
    explicit_bzero(rgBytes, sizeof(rgBytes));
    explicit_bzero(rgBlock, sizeof(rgBlock));
    MD4Clear();
    return 0;
}
