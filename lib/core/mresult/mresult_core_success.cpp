// Tells whether every item succeeded; a record without items did nothing
// and so did not succeed.
#include "qlib_mresult_check.h"

int QLIBCMResultCoreSuccess(PQLIBMRESULT pMResult)
{
    QLIB_MRESULT_REQUIRE(pMResult, 0);
    if (pMResult->nItems == 0) {
        return 0;
    }
    for (uint32_t i = 0; i < pMResult->nItems; ++i) {
        if (pMResult->coreError[i] != 0) {
            return 0;
        }
    }
    return 1;
}
