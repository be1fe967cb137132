// A new, zeroed space meta record.
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_space.h"

SPACE_META *SpaceMetaAlloc()
{
    SPACE_META *pMeta = static_cast<SPACE_META *>(calloc(1, sizeof(SPACE_META)));
    if (!pMeta) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
    }
    return pMeta;
}
