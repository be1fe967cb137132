// The device a layer sits on: the device of the nearest layer below it
// that the space carries, or the space's own device when none is. Every
// lower row is looked at, the lowest one included, so a layer is always
// found on the device that reloading puts it on.
#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int VSpaceOpUnderPathGet(int nId, PQLIBSZHASH psh, char *szBuf, int cbBuf)
{
    if (!psh || !szBuf || cbBuf <= 0) {
        QLIB_LOGERR("Bad Parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const VSPACE_IMPL *pLayer = vspace::ImplById(nId);
    if (!pLayer) {
        QLIB_LOGERR("Not found implementation of %d", nId);
        QLIB_ERR_SET(ERR_NO_ITEM);
        return -1;
    }
    const char *szDevice = nullptr;
    for (const VSPACE_IMPL *pImpl = pLayer; pImpl != gVSpaceImplTable && !szDevice;) {
        --pImpl;
        szDevice = QLIBCSzHashGetValue(psh, pImpl->szName);
    }
    if (!szDevice) {
        szDevice = QLIBCSzHashGetValue(psh, VSPACE_ITEM_SPACE);
    }
    if (!szDevice) {
        QLIB_LOGERR("Failed to load [%s] for layer [%X]", VSPACE_ITEM_SPACE, nId);
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    return storage::CopyOut(szDevice, szBuf, static_cast<size_t>(cbBuf));
}
