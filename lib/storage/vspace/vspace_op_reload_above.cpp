// Loads the layers above one layer again, bottom up, each on the device the
// one below it now offers. The hash is read, not updated: it still holds
// the devices the layers had.
#include <string>

#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int VSpaceOpReloadAbove(int nId, const char *szDev, const char *szUuid, SPACE_INFO *pSpace, PQLIBSZHASH psh,
                        char *szBuf, int cbBuf)
{
    if (!szDev || !pSpace || !psh) {
        QLIB_LOGERR("Bad Parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string working = szDev;
    const VSPACE_IMPL *pImpl = gVSpaceImplTable;
    while (pImpl->nId != 0 && pImpl->nId != nId) {
        ++pImpl;
    }
    if (pImpl->nId != 0) {
        ++pImpl;
    }
    for (; pImpl->nId != 0; ++pImpl) {
        if (!QLIBCSzHashGetValue(psh, pImpl->szName)) {
            continue;
        }
        vspace::Conf conf(pImpl->nId, VSpaceOpConfGet(pImpl->nId));
        void *pEntry = nullptr;
        if (conf.p) {
            VSPACE_OP_ARG search = {szUuid, pSpace, conf.p};
            pEntry = VSpaceOpConfSearch(pImpl->nId, &search);
            if (!pEntry) {
                QLIB_LOGERR("Failed to find config of [%s] on space [%s]", pImpl->szName, pSpace->szPath);
            }
        }
        char szNew[VSPACE_DEV_SIZE] = {};
        VSPACE_OP_ARG arg = {working.c_str(), pSpace, pEntry};
        if (!pImpl->Load || pImpl->Load(&arg, szNew, sizeof(szNew)) < 0) {
            QLIB_LOGERR("Failed to load [%s] on [%s]", pImpl->szName, working.c_str());
            return -1;
        }
        working = szNew;
    }
    vspace::DevOut(working.c_str(), szBuf, cbBuf);
    return 0;
}
