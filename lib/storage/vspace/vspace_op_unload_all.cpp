// Takes every layer of a space down, top first, leaving the space's own
// device bare (before the device itself is taken apart or grown).
#include <string>

#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int VSpaceOpUnloadAll(SPACE_INFO *pSpace, PQLIBSZHASH *ppsh, char *szBuf, int cbBuf, int *pnMask)
{
    if (!pSpace || !ppsh || !*ppsh || !szBuf || cbBuf <= 0 || !pnMask) {
        QLIB_LOGERR("Bad Parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const VSPACE_IMPL *pEnd = gVSpaceImplTable;
    while (pEnd->nId != 0) {
        ++pEnd;
    }
    int nMask = 0;
    std::string last = pSpace->szPath;
    for (const VSPACE_IMPL *pImpl = pEnd; pImpl != gVSpaceImplTable;) {
        --pImpl;
        const char *szValue = QLIBCSzHashGetValue(*ppsh, pImpl->szName);
        if (!szValue) {
            continue;
        }
        std::string dev = szValue; // the hash entry goes with the unload
        char szUnder[VSPACE_DEV_SIZE] = {};
        if (VSpaceOpUnload(pImpl->nId, dev.c_str(), pSpace, ppsh, szUnder, sizeof(szUnder)) != 0) {
            vspace::DevOut(dev.c_str(), szBuf, cbBuf);
            QLIB_LOGERR("Failed to unload layer [%s] of flashcache on [%s] of space [%s]", pImpl->szName, szUnder,
                        pSpace->szPath);
            return -1;
        }
        nMask |= pImpl->nId;
        last = szUnder;
    }
    vspace::DevOut(last.c_str(), szBuf, cbBuf);
    *pnMask = nMask;
    return 0;
}
