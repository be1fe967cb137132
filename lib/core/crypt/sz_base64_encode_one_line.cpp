// Encodes a text into the one-line result area, stopping at its NUL when
// that starts a group; callers pass the text's length plus one.
#include "qlib_crypt.h"
#include "qlib_crypt_int.h"

char *SzBase64EncodeOneLine(const char *szIn, int cbIn)
{
    if (!szIn) {
        return nullptr;
    }
    return CRYPTBase64OneLine(reinterpret_cast<const unsigned char *>(szIn), cbIn, true);
}
