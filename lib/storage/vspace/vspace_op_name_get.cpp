// The name of a layer in the layer file, by its id.
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

const char *VSpaceOpNameGet(int nId)
{
    const VSPACE_IMPL *pImpl = vspace::ImplById(nId);
    return pImpl ? pImpl->szName : nullptr;
}
