// Feeds arbitrary bytes to the reader of stored string lists, as a damaged
// or forged database record would: what it accepts must be a list whose
// every item reads inside the block and that can still grow.
#include <cstdint>
#include <cstring>

#include "qlib_bdb.h"
#include "qlib_szlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PQLIBSZLIST psl = QLIBCListDBUnpack(data, size);
    if (!psl) {
        return 0;
    }
    const char *pBegin = reinterpret_cast<const char *>(psl);
    const char *pEnd = pBegin + psl->cbAlloc;
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        const char *sz = QLIBCSzListGet(psl, static_cast<int>(i));
        if (!sz || sz < pBegin || sz + strlen(sz) >= pEnd) {
            __builtin_trap();
        }
    }
    if (psl->sortMode == 0) {
        QLIBCSzListPush(&psl, "appended");
    }
    QLIBCSzListFree(psl);
    return 0;
}
