// Grows a record's block to a multiple of 8 bytes above the asked size.
// On failure the old block is freed, as the caller's pointer to it is
// replaced by the null result.
#include <cstdlib>

#include "qlib_mresult_check.h"
#include "qlib_str.h"

PQLIBMRESULT QLIBCMResultExpand(PQLIBMRESULT pMResult, size_t size)
{
    QLIB_MRESULT_REQUIRE(pMResult, nullptr);
    size_t cbNew = (size & ~static_cast<size_t>(7)) + 8;
    if (cbNew > UINT32_MAX) {
        free(pMResult);
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    auto *pNew = static_cast<PQLIBMRESULT>(QLIBCRealloc(pMResult, cbNew));
    if (!pNew) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    pNew->cbAlloc = static_cast<uint32_t>(cbNew);
    return pNew;
}
