// Gives a layer's configuration back to the layer that handed it out.
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

void VSpaceOpConfFree(int nId, void *pConf)
{
    if (!pConf) {
        return;
    }
    const VSPACE_IMPL *pImpl = vspace::ImplById(nId);
    if (pImpl && pImpl->ConfFree) {
        pImpl->ConfFree(pConf);
    }
}
