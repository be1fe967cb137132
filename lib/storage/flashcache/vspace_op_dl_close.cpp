// Closes a handle of VSpaceOpDlSym; the library itself stays mapped.
#include <dlfcn.h>

#include "qorv_flashcache.h"

void VSpaceOpDlClose(void *pHandle)
{
    if (pHandle) {
        dlclose(pHandle);
    }
}
