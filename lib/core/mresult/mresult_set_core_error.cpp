// Stores the result code of one item.
#include "qlib_mresult_check.h"

int QLIBCMResultSetCoreError(PQLIBMRESULT pMResult, uint32_t idx, int code)
{
    QLIB_MRESULT_REQUIRE(pMResult, -1);
    // The index must be below the count given to QLIBCMResultInit: with 3 items, index 3 is
    // refused and nothing is stored.
    if (idx >= pMResult->nItems) {
        QLIB_LOG_INVALID_ARG("idx < pMResult->nItems", static_cast<int>(idx));
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    pMResult->coreError[idx] = code;
    return 0;
}
