// Encodes bytes (zero bytes included) into the one-line result area.
#include "qlib_crypt.h"
#include "qlib_crypt_int.h"

char *SzBase64EncodeOneLineBin(const void *pIn, int cbIn)
{
    if (!pIn) {
        return nullptr;
    }
    return CRYPTBase64OneLine(static_cast<const unsigned char *>(pIn), cbIn, false);
}
