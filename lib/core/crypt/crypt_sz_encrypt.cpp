// Writes the stored-password form of a text: Base64 of the text scrambled
// by the string instance, one line with padding.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "qlib_crypt.h"
#include "qlib_err.h"
#include "qlib_guard.h"

// Checks arguments and room, scrambles the text into a temporary buffer of its own length, then
// Base64-encodes that into szEncrypted and returns it. Any failure returns nullptr with the error
// record set.
char *QLIBCryptSzEncrypt(const char *szPlain, char *szEncrypted, int cbEncrypted)
{
    if (!szPlain) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szPlain", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    if (!szEncrypted) {
        QLIB_LOG_INVALID_ARG("NULL != szEncrypted", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    size_t cbPlain = strlen(szPlain);
    // Example: 5 bytes give 4 * ((5 + 2) / 3) = 8 characters plus the NUL, so 9.
    size_t cbNeeded = 4 * ((cbPlain + 2) / 3) + 1;
    if (cbEncrypted < 0 || static_cast<size_t>(cbEncrypted) < cbNeeded) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return nullptr;
    }

    // The extra byte keeps the request above zero for an empty text.
    MallocText pScrambled(static_cast<char *>(calloc(cbPlain + 1, 1)));
    if (!pScrambled) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    int cbScrambled = static_cast<int>(cbPlain + 1);
    // The room passed is cbPlain + 1, never below cbPlain, so the scrambler's size check passes.
    if (QORVBufCrypt(szPlain, static_cast<int>(cbPlain), pScrambled.get(), &cbScrambled) != 0) {
        QLIB_ERR_SET(ERR_EXTERNAL);
        return nullptr;
    }
    QORVEncodingBase64Encode(pScrambled.get(), cbPlain, szEncrypted, static_cast<uint64_t>(cbEncrypted), 0);
    return szEncrypted;
}
