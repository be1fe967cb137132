// Loads an existing layer again on the device below it (after a restart or
// after the layers under it were rebuilt) and records it in the hash.
#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int VSpaceOpLoad(int nId, SPACE_INFO *pSpace, const char *szUnder, void *pConf, PQLIBSZHASH *ppsh, char *szBuf,
                 int cbBuf)
{
    if (!pSpace || !szUnder || !ppsh || !*ppsh || !szBuf || cbBuf <= 0) {
        QLIB_LOGERR("Bad Parameters, space(%s), under(%s), hash(%s), hash content(%s)", pSpace ? "Not NULL" : "NULL",
                    szUnder ? "Not NULL" : "NULL", ppsh ? "Not NULL" : "NULL", (ppsh && *ppsh) ? "Not NULL" : "NULL");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Whatever fails from here on is a failed step unless it says otherwise.
    QLIB_ERR_SET(ERR_STEP_FAILED);
    const VSPACE_IMPL *pImpl = VSpaceOpFind(nId);
    if (!pImpl) {
        QLIB_ERR_SET(ERR_NO_ITEM);
        return -1;
    }
    char szDev[VSPACE_DEV_SIZE] = {};
    VSPACE_OP_ARG arg = {szUnder, pSpace, pConf};
    if (!pImpl->Load || pImpl->Load(&arg, szDev, sizeof(szDev)) < 0) {
        QLIB_LOGERR("Failed to load [%s] on [%s]", pImpl->szName, szUnder);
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
