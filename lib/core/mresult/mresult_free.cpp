// Frees a multi-result record; null is allowed.
#include <cstdlib>

#include "qlib_mresult.h"

void QLIBCMResultFree(PQLIBMRESULT pMResult)
{
    free(pMResult);
}
