// Takes one layer off a space: the layers above it are taken down, the
// layer is deleted, the space's line is rewritten (removed with its last
// layer), and the layers above are loaded again, on the device below the
// deleted layer, or on the layer's own device when the delete failed.
#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int QORVVirtualSpaceDelete(SPACE_INFO *pSpace, int nId, char *szTop, int cbTop)
{
    vspace::LayerChange change;
    char szOwn[VSPACE_DEV_SIZE] = {};
    if (vspace::LayerChangeBegin(pSpace, nId, VSPACE_ACTION_DELETE, VSPACE_UNLOAD_OWN, &change, szOwn) != 0) {
        return -1;
    }
    const char *szUuid = change.uuid.get();
    vspace::Hash &hash = change.hash;
    int result = 0;
    char szUnder[VSPACE_DEV_SIZE] = {};
    if (VSpaceOpDelete(nId, szOwn, pSpace, &hash.p, szUnder, sizeof(szUnder)) != 0) {
        vspace::DevOut(szOwn, szUnder, sizeof(szUnder));
        QLIB_ERR_SET(ERR_STEP_FAILED);
        result = -1;
    } else if (QORVVirtualSpaceLayerSet(szUuid, hash.p) != 0) {
        QLIB_ERR_SET(ERR_STEP_FAILED);
        result = -1;
    }
    if (VSpaceOpReloadAbove(nId, szUnder, szUuid, pSpace, hash.p, szTop, cbTop) != 0) {
        QLIB_LOGERR("failed to reload layer for [%X] on device [%s] of space [%s]", nId, szUnder, pSpace->szPath);
    }
    return result;
}
