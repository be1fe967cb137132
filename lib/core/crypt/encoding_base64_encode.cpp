// Encodes bytes as standard Base64 with "=" padding, whole groups only, into
// a zero-filled caller buffer. With the stop flag a group whose first byte
// is zero ends the text (the text's own NUL); a zero byte later in a group
// is encoded like any other.
#include <cstring>

#include "qlib_crypt.h"

int QORVEncodingBase64Encode(const void *pIn, size_t cbIn, char *szOut, uint64_t cbOut, int blStop)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (!pIn || !szOut) {
        return 0;
    }
    memset(szOut, 0, cbOut);
    const unsigned char *pb = static_cast<const unsigned char *>(pIn);
    uint64_t cbWritten = 0;
    for (size_t i = 0; i < cbIn; i += 3) {
        if (blStop && pb[i] == 0) {
            break;
        }
        if (cbOut - cbWritten < 4) {
            break;
        }
        size_t cbGroup = cbIn - i < 3 ? cbIn - i : 3;
        unsigned b0 = pb[i];
        unsigned b1 = cbGroup > 1 ? pb[i + 1] : 0;
        unsigned b2 = cbGroup > 2 ? pb[i + 2] : 0;
        szOut[cbWritten++] = kAlphabet[b0 >> 2];
        szOut[cbWritten++] = kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
        szOut[cbWritten++] = cbGroup > 1 ? kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
        szOut[cbWritten++] = cbGroup > 2 ? kAlphabet[b2 & 0x3F] : '=';
    }
    return 1;
}
