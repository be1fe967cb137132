// Ends a handle; the descriptor is the caller's and stays open.
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_ea.h"

int QORVEASClose(PQORVEAS pEas)
{
    if (!pEas) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int ret = 0;
    if (pEas->lockState != QORV_EAS_UNLOCK && pEas->fd >= 0 && QORVEASLockSet(pEas, QORV_EAS_UNLOCK) != 0) {
        QLIB_ERR_SET(ERR_UNLOCK);
        ret = -1;
    }
    for (int i = 0; i < pEas->cEntries; ++i) {
        free(pEas->pEntries[i].szName);
    }
    free(pEas->pEntries);
    free(pEas);
    return ret;
}
