// Puts a layer on a space: the layers above its place are taken down, the
// layer is created on the device below it, the space's line of the layer
// file is written, and the layers above are loaded again on top of it. A
// failed creation still reloads them, so the space keeps its upper layers.
#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int QORVVirtualSpaceCreate(SPACE_INFO *pSpace, int nId, void *pConf, char *szTop, int cbTop)
{
    // The space's device and reference go into its layer line: refuse them
    // before any layer is taken down or built.
    if (pSpace && (!vspace::ItemValueFits(pSpace->szPath) || !vspace::ItemValueFits(pSpace->szReference))) {
        QLIB_LOGERR("bad space: a line break, quote or ',' in its device or reference");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    vspace::LayerChange change;
    char szUnder[VSPACE_DEV_SIZE] = {};
    if (vspace::LayerChangeBegin(pSpace, nId, VSPACE_ACTION_CREATE, VSPACE_UNLOAD_UNDER, &change, szUnder) != 0) {
        return -1;
    }
    const char *szUuid = change.uuid.get();
    vspace::Hash &hash = change.hash;
    vspace::Conf conf(nId, nullptr);
    if (!pConf) {
        conf.p = VSpaceOpConfGet(nId);
        VSPACE_OP_ARG search = {szUuid, pSpace, conf.p};
        pConf = conf.p ? VSpaceOpConfSearch(nId, &search) : nullptr;
    }
    int result = 0;
    char szDev[VSPACE_DEV_SIZE] = {};
    if (VSpaceOpCreate(nId, szUnder, pSpace, pConf, &hash.p, szDev, sizeof(szDev)) != 0) {
        vspace::DevOut(szUnder, szDev, sizeof(szDev));
        QLIB_ERR_SET(ERR_STEP_FAILED);
        result = -1;
    } else if (QORVVirtualSpaceLayerSet(szUuid, hash.p) != 0) {
        QLIB_ERR_SET(ERR_STEP_FAILED);
        result = -1;
    } else {
        VSpaceOpPathsFill(hash.p, pSpace);
    }
    if (VSpaceOpReloadAbove(nId, szDev, szUuid, pSpace, hash.p, szTop, cbTop) != 0) {
        QLIB_LOGERR("failed to reload layer for [%X] on device [%s] of space [%s]", nId, szDev, pSpace->szPath);
    }
    return result;
}
