// The device of the highest layer a space carries: what its users mount
// and read, since every layer offers its device on top of the one below.
#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_vspace.h"

int VSpaceOpTopPathGet(PQLIBSZHASH psh, char *szBuf, int cbBuf)
{
    if (!psh || !szBuf || cbBuf <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const VSPACE_IMPL *pTop = nullptr;
    for (const VSPACE_IMPL *pImpl = gVSpaceImplTable; pImpl->nId != 0; ++pImpl) {
        if (QLIBCSzHashGetValue(psh, pImpl->szName)) {
            pTop = pImpl;
        }
    }
    if (!pTop) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    return storage::CopyOut(QLIBCSzHashGetValue(psh, pTop->szName), szBuf, static_cast<size_t>(cbBuf));
}
