// The set of layers a space carries, as a mask of layer ids.
#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int QORVVirtualSpaceLayerNumGet(SPACE_INFO *pSpace, int *pnMask)
{
    if (!pSpace || !pnMask) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQLIBSZHASH psh = nullptr;
    // A space without a line still gets a hash of only SPACE and REFERENCE, which sets no bit, so
    // its mask is 0.
    if (QORVVirtualSpaceCommonInputGet(pSpace, nullptr, &psh) != 0) {
        QLIB_LOGERR("Failed to get space info [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    vspace::Hash hash(psh);
    int nMask = 0;
    // Each layer named in the hash ORs in its id, up to the table's 0 entry; layers of ids 1 and
    // 4, say, give 5.
    for (const VSPACE_IMPL *pImpl = gVSpaceImplTable; pImpl->nId != 0; ++pImpl) {
        if (QLIBCSzHashGetValue(hash.p, pImpl->szName)) {
            nMask |= pImpl->nId;
        }
    }
    *pnMask = nMask;
    return 0;
}
