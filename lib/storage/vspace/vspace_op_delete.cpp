// Deletes one layer for good (its device and what the layer keeps for it)
// and drops it from the hash; hands out the device below it, or the
// layer's own device when the delete failed.
#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int VSpaceOpDelete(int nId, const char *szDev, SPACE_INFO *pSpace, PQLIBSZHASH *ppsh, char *szBuf, int cbBuf)
{
    if (!szDev || !pSpace || !ppsh || !*ppsh || !szBuf || cbBuf <= 0) {
        QLIB_LOGERR("Bad Parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const VSPACE_IMPL *pImpl = VSpaceOpFind(nId);
    if (!pImpl) {
        QLIB_ERR_SET(ERR_NO_ITEM);
        vspace::DevOut(szDev, szBuf, cbBuf);
        return -1;
    }
    VSPACE_OP_ARG arg = {szDev, pSpace, nullptr};
    if (!pImpl->Delete || pImpl->Delete(&arg) < 0) {
        QLIB_LOGERR("Failed to delete [%s] of [%s]", szDev, pSpace->szPath);
        vspace::DevOut(szDev, szBuf, cbBuf);
        return -1;
    }
    QLIBCSzHashRemoveKey(*ppsh, pImpl->szName);
    return VSpaceOpUnderPathGet(nId, *ppsh, szBuf, cbBuf);
}
