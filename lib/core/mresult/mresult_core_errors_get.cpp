// The item codes of a record, or null when it holds no item.
#include "qlib_mresult_check.h"

int32_t *QLIBCMResultCoreErrorsGet(PQLIBMRESULT pMResult)
{
    QLIB_MRESULT_REQUIRE(pMResult, nullptr);
    return pMResult->nItems ? pMResult->coreError : nullptr;
}
