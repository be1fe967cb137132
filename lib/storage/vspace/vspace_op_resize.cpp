// Grows the layers of a space after its device grew, bottom up, each on
// the device below it. A layer that cannot follow a resize is refused
// before any is touched.
#include <string>

#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int VSpaceOpResize(SPACE_INFO *pSpace, int nMask, PQLIBSZHASH psh, char *szBuf, int cbBuf)
{
    if (!pSpace || !psh) {
        QLIB_LOGERR("Bad Parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!VSpaceOpCanResize(nMask)) {
        QLIB_LOGERR("Bad Parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string last = pSpace->szPath;
    for (const VSPACE_IMPL *pImpl = gVSpaceImplTable; pImpl->nId != 0; ++pImpl) {
        if (!(nMask & pImpl->nId)) {
            continue;
        }
        char szUnder[VSPACE_DEV_SIZE] = {};
        if (VSpaceOpUnderPathGet(pImpl->nId, psh, szUnder, sizeof(szUnder)) != 0) {
            return -1;
        }
        VSPACE_RESIZE_ARG arg = {pSpace, szUnder};
        if (pImpl->Resize(&arg) < 0) {
            QLIB_LOGERR("Failed to online resize of flashcache on %s of space [%s]", szUnder, pSpace->szReference);
            QLIB_ERR_SET(ERR_STEP_FAILED);
            return -1;
        }
        const char *szOwn = QLIBCSzHashGetValue(psh, pImpl->szName);
        if (!szOwn) {
            QLIB_LOGERR("vspace [%s] is not alive in space [%s]", pImpl->szName, pSpace->szPath);
            QLIB_ERR_SET(ERR_NOT_FOUND);
            return -1;
        }
        last = szOwn;
    }
    vspace::DevOut(last.c_str(), szBuf, cbBuf);
    return 0;
}
