// Whether a space whose layers are the mask can follow a resize of its
// device: every one of them must know how to grow with it.
#include "qorv_vspace.h"

int VSpaceOpCanResize(int nMask)
{
    for (const VSPACE_IMPL *pImpl = gVSpaceImplTable; pImpl->nId != 0; ++pImpl) {
        if ((nMask & pImpl->nId) && !pImpl->Resize) {
            return 0;
        }
    }
    return 1;
}
