// Resolves a symbol of a library that is loaded at run time for one layer
// operation, opening the library on first use. The library stays mapped
// after its handle is closed, so records it handed out remain usable.
#include <dlfcn.h>

#include "qlib_err.h"
#include "qorv_flashcache.h"

void *VSpaceOpDlSym(void **ppHandle, const char *szPath, const char *szSym)
{
    if (!ppHandle || !szSym || (!*ppHandle && !szPath)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    void *pHandle = *ppHandle;
    bool blOpened = false;
    if (!pHandle) {
        pHandle = dlopen(szPath, RTLD_LAZY | RTLD_NODELETE);
        if (!pHandle) {
            QLIB_LOGERR("Failed to dlopen [%s], errno=%m.", szPath);
            QLIB_ERR_SET(ERR_OPEN);
            return nullptr;
        }
        blOpened = true;
    }
    dlerror();
    void *pSym = dlsym(pHandle, szSym);
    const char *szError = dlerror();
    if (szError) {
        QLIB_LOGERR("Failed to dlsym, errno=%s.", szError);
        QLIB_ERR_SET(ERR_EXTERNAL);
        if (blOpened) {
            dlclose(pHandle);
        }
        return nullptr;
    }
    *ppHandle = pHandle;
    return pSym;
}
