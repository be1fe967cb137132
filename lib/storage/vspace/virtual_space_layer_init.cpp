// Starts the layer hash of a space that has no layer yet: its own device
// as SPACE and its reference path as REFERENCE.
#include "qlib_err.h"
#include "qorv_vspace.h"

int QORVVirtualSpaceLayerInit(const SPACE_INFO *pSpace, PQLIBSZHASH *ppsh)
{
    if (!pSpace || !ppsh || !*ppsh) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    QLIBCSzHashClear(*ppsh);
    if (QLIBCSzHashSetValue(ppsh, VSPACE_ITEM_REFERENCE, pSpace->szReference) < 0 ||
        QLIBCSzHashSetValue(ppsh, VSPACE_ITEM_SPACE, pSpace->szPath) < 0) {
        return -1;
    }
    return 0;
}
