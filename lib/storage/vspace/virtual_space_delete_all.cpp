// Deletes every layer of a space, top first, before the space itself is
// taken apart, and then its line. The first layer that cannot be deleted
// stops it with the line kept, so that a later call can try again.
#include <cstdlib>
#include <memory>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int QORVVirtualSpaceDeleteAll(SPACE_INFO *pSpace, char *szBuf, int cbBuf)
{
    char *szUuid = nullptr;
    PQLIBSZHASH psh = nullptr;
    if (vspace::SpaceInputGet(pSpace, &szUuid, &psh) != 0) {
        return -1;
    }
    vspace::Hash hash(psh);
    MallocText uuid(szUuid);
    const VSPACE_IMPL *pEnd = gVSpaceImplTable;
    while (pEnd->nId != 0) {
        ++pEnd;
    }
    for (const VSPACE_IMPL *pImpl = pEnd; pImpl != gVSpaceImplTable;) {
        --pImpl;
        const char *szDev = QLIBCSzHashGetValue(hash.p, pImpl->szName);
        if (!szDev) {
            continue;
        }
        VSPACE_OP_ARG arg = {szDev, pSpace, nullptr};
        if (!pImpl->Delete || pImpl->Delete(&arg) < 0) {
            QLIB_LOGERR("Failed to delete [%s]", pImpl->szName);
            QLIB_ERR_SET(ERR_STEP_FAILED);
            return -1;
        }
    }
    if (QORVVirtualSpaceLayerDelete(szUuid, 1) != 0) {
        return -1;
    }
    vspace::DevOut(QLIBCSzHashGetValue(hash.p, VSPACE_ITEM_SPACE), szBuf, cbBuf);
    return 0;
}
