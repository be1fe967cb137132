// A new multi-result record without items, with room for 16.
#include <cstdlib>

#include "qlib_err.h"
#include "qlib_mresult.h"

PQLIBMRESULT QLIBCMResultAlloc()
{
    auto *pMResult = static_cast<PQLIBMRESULT>(calloc(1, QLIB_MRESULT_NEW_SIZE));
    if (!pMResult) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    pMResult->cbAlloc = QLIB_MRESULT_NEW_SIZE;
    return pMResult;
}
