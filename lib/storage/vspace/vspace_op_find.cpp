// The row of the layer table that implements a layer id.
#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

const VSPACE_IMPL *VSpaceOpFind(int nId)
{
    const VSPACE_IMPL *pImpl = vspace::ImplById(nId);
    if (!pImpl) {
        QLIB_LOGERR("Not found implementation of %d", nId);
    }
    return pImpl;
}
