// The configuration entry a layer keeps for one space. Only the entry
// counts: a search that answers 0 without storing one finds nothing.
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

void *VSpaceOpConfSearch(int nId, VSPACE_OP_ARG *pArg)
{
    const VSPACE_IMPL *pImpl = vspace::ImplById(nId);
    if (!pImpl || !pImpl->ConfSearch || !pArg) {
        return nullptr;
    }
    void *pFound = nullptr;
    pImpl->ConfSearch(pArg, &pFound);
    return pFound;
}
