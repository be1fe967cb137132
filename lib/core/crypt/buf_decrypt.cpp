// The scrambler under the name callers use after Base64 decoding.
#include "qlib_crypt.h"

int QORVBufDecrypt(const void *pIn, int cbIn, void *pOut, int *pcbOut)
{
    return QORVBufCrypt(pIn, cbIn, pOut, pcbOut);
}
