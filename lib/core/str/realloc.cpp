// realloc() with one rule for failure: the old block never outlives a null
// result, so callers cannot leak it or use it by mistake.
#include <cstdlib>

#include "qlib_str.h"

void *QLIBCRealloc(void *pBlock, size_t cb)
{
    if (cb == 0) {
        free(pBlock);
        return nullptr;
    }
    if (!pBlock) {
        return malloc(cb);
    }
    void *pGrown = realloc(pBlock, cb);
    if (!pGrown) {
        free(pBlock);
    }
    return pGrown;
}
