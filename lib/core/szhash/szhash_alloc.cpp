// Creates an empty string hash of 31 slots and at least 512 text bytes.
#include "qlib_szhash.h"

PQLIBSZHASH QLIBCSzHashAlloc(int cb)
{
    int cbStr = static_cast<int>(QLIBSZHASH_MIN_TEXT);
    if (cb > cbStr) {
        cbStr = cb;
    }
    return QLIBCSzHashAllocator(static_cast<int>(QLIBSZHASH_FIRST_SLOTS), cbStr);
}
