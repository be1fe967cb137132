// Takes down the layers stacked above one layer, top first, so that the
// layer itself can be created or deleted underneath them. The hash keeps
// them: they are loaded again from it afterwards. Layers below the given
// one are never touched, also when the given layer is absent.
#include <string>

#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int VSpaceOpUnloadAbove(const char *szUuid, SPACE_INFO *pSpace, int nId, PQLIBSZHASH psh, int nMode, char *szBuf,
                        int cbBuf)
{
    if (!pSpace || !psh) {
        QLIB_LOGERR("Bad Parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string working = pSpace->szPath;
    const VSPACE_IMPL *pEnd = gVSpaceImplTable;
    while (pEnd->nId != 0) {
        ++pEnd;
    }
    for (const VSPACE_IMPL *pImpl = pEnd; pImpl != gVSpaceImplTable;) {
        --pImpl;
        const char *szDev = QLIBCSzHashGetValue(psh, pImpl->szName);
        if (pImpl->nId == nId) {
            if (szDev && nMode == VSPACE_UNLOAD_UNDER) {
                char szUnder[VSPACE_DEV_SIZE];
                if (VSpaceOpUnderPathGet(nId, psh, szUnder, sizeof(szUnder)) != 0) {
                    return -1;
                }
                working = szUnder;
            } else if (szDev && nMode == VSPACE_UNLOAD_OWN) {
                working = szDev;
            }
            break;
        }
        if (!szDev) {
            continue;
        }
        VSPACE_OP_ARG arg = {szDev, pSpace, nullptr};
        if (!pImpl->UnLoad || pImpl->UnLoad(&arg) < 0) {
            QLIB_LOGERR("Failed to unload layer [%s] on [%s/%s]", pImpl->szName, pSpace->szPath, szUuid ? szUuid : "");
            return -1;
        }
    }
    vspace::DevOut(working.c_str(), szBuf, cbBuf);
    return 0;
}
