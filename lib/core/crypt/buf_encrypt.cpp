// The scrambler under the name callers use before Base64 encoding.
#include "qlib_crypt.h"

int QORVBufEncrypt(const void *pIn, int cbIn, void *pOut, int *pcbOut)
{
    return QORVBufCrypt(pIn, cbIn, pOut, pcbOut);
}
