// Prepares a record for n items, every one preset to the same code
// (callers preset 0x2A00 and overwrite each with its own result), and
// clears the plug-in flag. May move the block.
#include "qlib_mresult_check.h"

PQLIBMRESULT QLIBCMResultInit(PQLIBMRESULT pMResult, uint32_t n, int value)
{
    QLIB_MRESULT_REQUIRE(pMResult, nullptr);
    if (pMResult->cbAlloc < QLIB_MRESULT_SIZE(n)) {
        pMResult = QLIBCMResultExpand(pMResult, QLIB_MRESULT_SIZE(n));
        if (!pMResult) {
            return nullptr;
        }
    }
    pMResult->pluginError = 0;
    pMResult->nItems = n;
    for (uint32_t i = 0; i < n; ++i) {
        pMResult->coreError[i] = value;
    }
    return pMResult;
}
