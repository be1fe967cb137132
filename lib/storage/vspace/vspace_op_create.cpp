// Creates one layer on the device below it and records it in the space's
// layer hash (not yet in the layer file: the caller writes the line).
#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int VSpaceOpCreate(int nId, const char *szUnder, SPACE_INFO *pSpace, void *pConf, PQLIBSZHASH *ppsh, char *szBuf,
                   int cbBuf)
{
    if (!szUnder || !pSpace || !ppsh || !*ppsh || !szBuf || cbBuf <= 0) {
        QLIB_LOGERR("Bad Parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const VSPACE_IMPL *pImpl = VSpaceOpFind(nId);
    if (!pImpl) {
        QLIB_ERR_SET(ERR_NO_ITEM);
        return -1;
    }
    char szDev[VSPACE_DEV_SIZE] = {};
    VSPACE_OP_ARG arg = {szUnder, pSpace, pConf};
    int ret = pImpl->Create ? pImpl->Create(&arg, szDev, sizeof(szDev)) : VSPACE_SLOT_EMPTY;
    if (ret < 0) {
        QLIB_LOGERR("Failed to create layer on device [%s] of space [%s], ret=%d", szUnder, pSpace->szPath, ret);
        return -1;
    }
    if (QLIBCSzHashSetValue(ppsh, VSPACE_ITEM_REFERENCE, pSpace->szReference) < 0 ||
        QLIBCSzHashSetValue(ppsh, VSPACE_ITEM_SPACE, pSpace->szPath) < 0 ||
        QLIBCSzHashSetValue(ppsh, pImpl->szName, szDev) < 0) {
        return -1;
    }
    vspace::DevOut(szDev, szBuf, cbBuf);
    return 0;
}
