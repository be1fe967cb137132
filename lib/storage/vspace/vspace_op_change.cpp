// Tells every layer of a space that the space's reference path or RAID
// UUID changed, so each can re-key what it keeps for the space. Every
// layer is asked even after one failed; the failure is still reported.
#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int VSpaceOpChange(SPACE_INFO *pSpace, unsigned uFlags, const char *szNewReference, const char *szOldRaidUuid,
                   const char *szNewRaidUuid, int nMask)
{
    VSPACE_CHANGE_ARG arg = {uFlags, pSpace, szOldRaidUuid, szNewRaidUuid, szNewReference};
    int result = 0;
    for (const VSPACE_IMPL *pImpl = gVSpaceImplTable; pImpl->nId != 0; ++pImpl) {
        if (!(nMask & pImpl->nId) || !pImpl->Change) {
            continue;
        }
        if (pImpl->Change(&arg) < 0) {
            QLIB_LOGERR("Failed to change on vspace [%s] of space [%s]", pImpl->szName,
                        pSpace ? pSpace->szReference : "");
            result = -1;
        }
    }
    return result;
}
