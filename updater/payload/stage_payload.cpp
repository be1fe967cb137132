// The staging step of a patch run: the payload, then the packages and the
// patch files for a later system migration. Only the payload decides the
// run's fate; without it the new system cannot start, while the other two
// can be made up for after the start.
#include "payload.h"

int UPDTStagePayload(const PatchVersionInfo *pPatch, int fForceDecompress)
{
    if (UPDTPlacePayload(pPatch, fForceDecompress) != 0) {
        return UPDT_ERR_PAYLOAD;
    }
    UPDTMovePackages();
    UPDTCopyPatchFiles();
    return 0;
}
