// The device of one layer in a space's layer hash.
#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_vspace.h"

int VSpaceOpLayerPathGet(PQLIBSZHASH psh, int nId, char *szBuf, int cbBuf)
{
    if (!psh || !szBuf || cbBuf <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // An id with no table row gives no name, so it reports ERR_NOT_FOUND, the same as a layer the
    // space does not carry.
    const char *szName = VSpaceOpNameGet(nId);
    const char *szDevice = szName ? QLIBCSzHashGetValue(psh, szName) : nullptr;
    if (!szDevice) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    return storage::CopyOut(szDevice, szBuf, static_cast<size_t>(cbBuf));
}
