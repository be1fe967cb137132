// Reads a stored password back: decodes the Base64 text and unscrambles it
// into the caller's buffer, NUL-terminated.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "qlib_crypt.h"
#include "qlib_err.h"
#include "qlib_guard.h"

// Checks arguments and room, Base64-decodes into a temporary buffer, then unscrambles into szPlain
// and returns it. Any failure returns nullptr with the error record set.
char *QLIBCryptSzDecrypt(const char *szEncrypted, char *szPlain, int cbPlain)
{
    if (!szEncrypted) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szEncrypted", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    if (!szPlain) {
        QLIB_LOG_INVALID_ARG("NULL != szPlain", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    size_t cbText = strlen(szEncrypted);
    // Example: 8 characters decode to at most 6 bytes, so 7 are needed. The spare byte stays 0
    // from QORVBufCrypt's clearing of the whole buffer and ends the string.
    size_t cbNeeded = 3 * ((cbText + 3) / 4) + 1;
    // The length cap keeps cbText + 1 within int for the casts below.
    if (cbPlain < 0 || static_cast<size_t>(cbPlain) < cbNeeded || cbText > INT32_MAX - 1) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return nullptr;
    }

    MallocText pDecoded(static_cast<char *>(calloc(cbText + 1, 1)));
    if (!pDecoded) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    int cbDecoded = static_cast<int>(cbText + 1);
    // Only a text decoded to its last character returns 1; a partial decode is a format error.
    if (QORVEncodingBase64Decode(szEncrypted, static_cast<int>(cbText), pDecoded.get(), &cbDecoded) != 1) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return nullptr;
    }
    int cbResult = cbPlain;
    if (QORVBufCrypt(pDecoded.get(), cbDecoded, szPlain, &cbResult) != 0) {
        QLIB_ERR_SET(ERR_EXTERNAL);
        return nullptr;
    }
    return szPlain;
}
