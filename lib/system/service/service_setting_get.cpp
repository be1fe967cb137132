// The record of one built-in service: the table's row, the model's support
// for it, and where its link points now.
#include "qlib_err.h"
#include "qorv_service_int.h"
#include "qorv_volpath.h"

// The service id is checked before any table lookup, and a null record is refused the same way.
int QORVServiceSettingGet(int iId, PQORVSERVICE pstService)
{
    if (!qsvc::IdOk(iId) || !pstService) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    qsvc::FillFromTable(iId, pstService);
    // The result is 1 only when the link exists and its folder passes the folder check, 0 when
    // there is no link, and -1 on failure; iLinked is set only for 1.
    int ret =
        QORVServiceVolumeGetByLink(pstService->szLinkPath, pstService->szLinkTarget, sizeof(pstService->szLinkTarget),
                                   pstService->szVolume, sizeof(pstService->szVolume));
    if (ret == 1) {
        pstService->iLinked = 1;
    }
    // The volume is filled even when the result is 0 (the link exists but its folder does not), so
    // its kind is checked then too.
    if (pstService->szVolume[0]) {
        // The code is cleared so that a failed parse logs its own code and not one left over from
        // before; the failure is only logged and does not change the result.
        QLIBCErrSetCode(0);
        QORVVOLPATH volPath;
        if (QORVVolumePathParse(pstService->szVolume, &volPath) == 1) {
            pstService->iExternalVolume = volPath.nKind == QORV_VOLUME_USB || volPath.nKind == QORV_VOLUME_SATA ? 1 : 0;
        } else {
            QLIB_LOGERR("Failed to check volume type: path=[%s], qorverr=0x%04X", pstService->szVolume, QLIBCErrGet());
        }
    }
    return ret;
}
