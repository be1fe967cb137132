// A layer's whole configuration, as its implementation keeps it; layers
// without one (or ids of no layer) have none.
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

void *VSpaceOpConfGet(int nId)
{
    const VSPACE_IMPL *pImpl = vspace::ImplById(nId);
    if (!pImpl || !pImpl->ConfGet) {
        return nullptr;
    }
    return pImpl->ConfGet();
}
