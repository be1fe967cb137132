// Whether an action may be taken on a space for a layer: the layer must be
// supported here and fit the space, and most actions need a space without
// layers. Other programs ask it before they offer an action to the user.
#include <syslog.h>

#include <cstdlib>

#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

namespace
{

// The layer's own checks: supported here, and fit for the space and action.
bool LayerFits(SPACE_INFO *pSpace, const char *szUuid, int nAction, int nId)
{
    const VSPACE_IMPL *pImpl = VSpaceOpFind(nId);
    if (!pImpl) {
        QLIB_ERR_SET(ERR_NO_ITEM);
        return false;
    }
    vspace::Conf conf(nId, pImpl->ConfGet ? pImpl->ConfGet() : nullptr);
    void *pEntry = nullptr;
    if (conf.p && pImpl->ConfSearch) {
        VSPACE_OP_ARG search = {szUuid, pSpace, conf.p};
        if (pImpl->ConfSearch(&search, &pEntry) == 0) {
            pEntry = nullptr;
        }
    }
    if (!pImpl->Support || !pImpl->Support()) {
        QLIB_ERR_SET(ERR_NOT_SUPPORTED);
        return false;
    }
    VSPACE_MATCH_ARG match = {pSpace->nType, pEntry, nAction, nAction == VSPACE_ACTION_CREATE ? 1 : 0};
    if (!pImpl->Match || !pImpl->Match(&match)) {
        QLIB_ERR_SET(ERR_LAYER_MISFIT);
        return false;
    }
    return true;
}

} // namespace

int QORVVirtualSpaceCanDo(SPACE_INFO *pSpace, int nAction, int nId, int *pnFlag)
{
    if (!pSpace) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char *szUuid = nullptr;
    if (QORVVirtualSpaceCommonInputGet(pSpace, &szUuid, nullptr) != 0) {
        QLIB_LOG(LOG_DEBUG, "Failed to get space info [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                 QLIBCErrGetLine());
        QLIB_ERR_SET(ERR_STEP_FAILED);
        return 0;
    }
    bool blFits = nId == 0 || nId == VSPACE_ID_ALL || LayerFits(pSpace, szUuid, nAction, nId);
    free(szUuid);
    if (!blFits) {
        return 0;
    }
    int nMask = 0;
    if (QORVVirtualSpaceLayerNumGet(pSpace, &nMask) != 0) {
        QLIB_ERR_SET(ERR_STEP_FAILED);
        return 0;
    }
    bool blPresent = nMask != 0 && (nMask & nId) != 0;
    bool blOthersOnly = nMask != 0 && (nMask & nId) == 0;
    int nFlag = 0;
    int allowed = 0;
    switch (nAction) {
    case 0:
    case 2:
    case 5:
    case 7:
    case 8:
        allowed = nMask == 0 ? 1 : 0;
        if (blPresent) {
            QLIB_ERR_SET(ERR_FILE_EXISTS);
        } else if (blOthersOnly) {
            QLIB_ERR_SET(ERR_LAYERS_PRESENT);
        }
        nFlag = allowed;
        break;
    case 1:
    case 3:
    case 6:
    case 9:
        allowed = 1;
        nFlag = nMask != 0 ? 1 : 0;
        break;
    case 4:
        allowed = blPresent ? 1 : 0;
        nFlag = 1;
        break;
    case 10:
        allowed = 1;
        nFlag = (nMask != 0 && !VSpaceOpCanResize(nMask)) ? 1 : 0;
        break;
    case 11:
        allowed = 1;
        nFlag = 0;
        break;
    default:
        QLIB_LOGERR("bad action (%d) [%s]", nAction, pSpace->szPath);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    if (pnFlag) {
        *pnFlag = nFlag;
    }
    return allowed;
}
