// Decodes standard Base64 in strict groups of four. Decoding stops at the
// first broken rule (a character outside the alphabet, misplaced padding,
// no room left) and keeps what was written; only a text consumed to its
// last character counts as decoded.
#include <cstdint>

#include "qlib_crypt.h"

namespace
{

// Each byte's value, or -1 outside the alphabet; an int so the check for
// -1 never depends on how a narrow entry widens.
struct DecodeTable {
    int rgValue[256];
    constexpr DecodeTable() : rgValue()
    {
        const char *szAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 256; ++i) {
            rgValue[i] = -1;
        }
        for (int i = 0; i < 64; ++i) {
            rgValue[static_cast<unsigned char>(szAlphabet[i])] = i;
        }
    }
};
constexpr DecodeTable kTable;

} // namespace

int QORVEncodingBase64Decode(const char *szIn, int cbIn, void *pOut, int *pcbOut)
{
    if (!szIn || !pOut || !pcbOut) {
        if (pcbOut) {
            *pcbOut = 0;
        }
        return 0;
    }
    const unsigned char *pText = reinterpret_cast<const unsigned char *>(szIn);
    unsigned char *pbOut = static_cast<unsigned char *>(pOut);
    int cbRoom = *pcbOut;
    int cbWritten = 0;
    *pcbOut = 0;
    if (cbIn < 0) {
        return 0;
    }

    int iPos = 0;
    bool blStopped = false;
    while (!blStopped && cbIn - iPos > 1) {
        int cLeft = cbIn - iPos;
        int w = kTable.rgValue[pText[iPos]];
        int x = kTable.rgValue[pText[iPos + 1]];
        if (w < 0 || x < 0 || cbWritten >= cbRoom) {
            break;
        }
        pbOut[cbWritten++] = static_cast<unsigned char>((w << 2) | (x >> 4));
        if (cLeft == 2) {
            iPos += 2;
            blStopped = true;
            break;
        }

        // "==" closes the last group and the text; anywhere else it is an error.
        if (pText[iPos + 2] == '=') {
            if (cLeft == 4 && pText[iPos + 3] == '=') {
                iPos += 4;
            }
            break;
        }
        int y = kTable.rgValue[pText[iPos + 2]];
        if (y < 0 || cbWritten >= cbRoom) {
            break;
        }
        pbOut[cbWritten++] = static_cast<unsigned char>(((x << 4) | (y >> 2)) & 0xFF);
        if (cLeft == 3) {
            iPos += 3;
            blStopped = true;
            break;
        }

        if (pText[iPos + 3] == '=') {
            if (cLeft != 4) {
                break;
            }
            iPos += 4;
            break;
        }
        int z = kTable.rgValue[pText[iPos + 3]];
        if (z < 0 || cbWritten >= cbRoom) {
            break;
        }
        pbOut[cbWritten++] = static_cast<unsigned char>(((y << 6) | z) & 0xFF);
        iPos += 4;
    }
    *pcbOut = cbWritten;
    return !blStopped && iPos == cbIn ? 1 : 0;
}
