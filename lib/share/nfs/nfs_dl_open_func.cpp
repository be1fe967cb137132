// Loads the export-entry library, which is not part of the system, and
// resolves the three functions the exports files are read with. The
// handle is kept process-wide until NFSDlClose.
#include <dlfcn.h>

#include "qlib_err.h"
#include "qorv_nfs.h"
#include "qorv_nfs_int.h"

int NFSDlOpenFunc(PFNSETEXPORTENT *ppfnSet, PFNGETEXPORTENT *ppfnGet, PFNENDEXPORTENT *ppfnEnd)
{
    if (!ppfnSet || !ppfnGet || !ppfnEnd) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!nfs::g_pExportLib) {
        nfs::g_pExportLib = dlopen(QORV_EXPORTENT_LIBRARY, RTLD_LAZY);
        if (!nfs::g_pExportLib) {
            QLIB_LOGERR("dlopen failed. error = (%s)\n", dlerror());
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
    }
    void *pSet = dlsym(nfs::g_pExportLib, "setexportent");
    void *pGet = pSet ? dlsym(nfs::g_pExportLib, "getexportent") : nullptr;
    void *pEnd = pGet ? dlsym(nfs::g_pExportLib, "endexportent") : nullptr;
    if (!pEnd) {
        QLIB_LOGERR("dlsym failed. error=(%s)\n", dlerror());
        NFSDlClose();
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    *ppfnSet = reinterpret_cast<PFNSETEXPORTENT>(pSet);
    *ppfnGet = reinterpret_cast<PFNGETEXPORTENT>(pGet);
    *ppfnEnd = reinterpret_cast<PFNENDEXPORTENT>(pEnd);
    return 0;
}
