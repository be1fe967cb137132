// Fills the two layer fields of a space from the layer file: the device of
// its top layer and that of its snapshot origin. The space enumeration
// calls it for every space it hands out, so a space without a line (or
// with no layer file at all) is no failure, only two empty fields.
#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int QORVVirtualSpaceInfoCheck(SPACE_INFO *pSpace)
{
    if (!pSpace) {
        return 0;
    }
    pSpace->szSnapOrigin[0] = '\0';
    pSpace->szTopDevice[0] = '\0';
    vspace::Hash hash(QLIBCSzHashAlloc(1024));
    if (!hash.p) {
        QLIB_LOGERR("Failed to alloc list, [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    VSPACE_LAYER_KEY key = {nullptr, pSpace->szPath};
    if (QORVVirtualSpaceLayerGet(VSPACE_LAYER_FILE, &key, &hash.p, nullptr) != 0) {
        if (QLIBCErrGet() == ERR_NOT_FOUND) {
            QLIBCErrSetCode(ERR_NONE);
            return 0;
        }
        return -1;
    }
    return VSpaceOpPathsFill(hash.p, pSpace);
}
