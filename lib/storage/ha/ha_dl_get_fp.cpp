// A function of the HA library, the library opened first when needed.
#include <dlfcn.h>

#include "qlib_err.h"
#include "qorv_ha.h"
#include "qorv_ha_int.h"

int QORVHADlGetFP(const char *szSymbol, void **ppfn)
{
    if (!ppfn || !szSymbol) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    *ppfn = nullptr;
    int nResult = QORVHADlInit();
    if (nResult != 0) {
        return nResult;
    }
    dlerror();
    *ppfn = dlsym(ha::State().pHandle, szSymbol);
    return 0;
}
