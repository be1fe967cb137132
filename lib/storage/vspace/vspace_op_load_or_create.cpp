// Brings one layer up on a device when a space is assembled: loads it when
// the layer says it can be loaded for the space, and creates it when the
// load fails or only a creation fits.
#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int VSpaceOpLoadOrCreate(const VSPACE_IMPL *pImpl, const char *szDev, SPACE_INFO *pSpace, const char *szUuid,
                         void *pConf, PQLIBSZHASH *ppsh, char *szBuf, int cbBuf)
{
    if (!pImpl || !szDev || !szUuid || !pSpace || !ppsh) {
        QLIB_LOGERR("BAD PARAMETERS");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!pImpl->Support || !pImpl->Support()) {
        return -1;
    }
    void *pEntry = nullptr;
    if (pImpl->ConfSearch) {
        VSPACE_OP_ARG search = {szUuid, pSpace, pConf};
        pImpl->ConfSearch(&search, &pEntry);
    }
    char szNew[VSPACE_DEV_SIZE] = {};
    VSPACE_OP_ARG arg = {szDev, pSpace, pEntry};
    bool blDone = false;
    VSPACE_MATCH_ARG match = {pSpace->nType, pEntry, VSPACE_ACTION_LOAD, 0};
    if (pImpl->Match && pImpl->Match(&match)) {
        if (pImpl->Load && pImpl->Load(&arg, szNew, sizeof(szNew)) >= 0) {
            blDone = true;
        } else {
            QLIB_LOGERR("Failed to load virtual space of space [%s], Try to create it.", pSpace->szPath);
        }
    }
    if (!blDone) {
        match.nAction = VSPACE_ACTION_CREATE;
        if (!pImpl->Match || !pImpl->Match(&match)) {
            return -1;
        }
        int ret = pImpl->Create ? pImpl->Create(&arg, szNew, sizeof(szNew)) : VSPACE_SLOT_EMPTY;
        if (ret < 0) {
            QLIB_LOGERR("Failed to create layer [%s] on device [%s] of space [%s], ret=%d", pImpl->szName, szDev,
                        pSpace->szPath, ret);
            return -1;
        }
    }
    vspace::DevOut(szNew, szBuf, cbBuf);
    if (QLIBCSzHashSetValue(ppsh, pImpl->szName, szNew) < 0) {
        return -1;
    }
    return 0;
}
