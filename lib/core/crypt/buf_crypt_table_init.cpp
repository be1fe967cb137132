// Builds the string instance's tables afresh; every string-instance call
// does, so a changed key setting takes effect at once.
#include "qlib_crypt.h"
#include "qlib_crypt_int.h"

int QORVBufCryptTableInit()
{
    return CRYPTRotorBuild(CRYPT_INSTANCE_STRING, &gCryptStringRotor);
}
