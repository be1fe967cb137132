// Finds the volume that holds a service's data already: the volume of its
// shared folder, or the first volume on which its "@" or "@database"
// folder lies.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_service.h"
#include "qorv_service_int.h"

int QORVServiceDataSearch(const QORVVOLINFOLIST *pVolList, const QORVSERVICE *pstService, char *szVolume, int cbVolume)
{
    if (!pstService) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int iKindMask = 0;
    int iFsExcludeMask = 0;
    // Only the folder scan uses the masks; the shared-folder case ignores them.
    qsvc::VolumeMasks(pstService, &iKindMask, &iFsExcludeMask);
    int ret;
    switch (pstService->iShareType) {
    case QORV_SERVICE_SHARE_SHARED:
        // For a shared folder the volume comes from the share of szShareName itself, whatever its
        // kind or file system.
        ret = QORVServiceVolumeGetByShare(pstService->szShareName, szVolume, cbVolume);
        if (ret < 0) {
            syslog(LOG_ERR, "%s(%d)[%X] Failed to Get Volume by Share path for service: share name = %s", __func__,
                   __LINE__, QLIBCErrGet(), pstService->szName);
        }
        return ret;
    case QORV_SERVICE_SHARE_AT_FOLDER:
    case QORV_SERVICE_SHARE_DATABASE:
        // A null pVolList makes the scan list the volumes itself. Its 1 (found), 0 (none) or -1
        // (error) is returned unchanged.
        ret = ServiceIDataSearchOnVolume(pVolList, pstService->szShareName, szVolume, cbVolume, iKindMask,
                                         iFsExcludeMask);
        if (ret < 0) {
            syslog(LOG_ERR, "%s(%d)[%X] Failed to Get Volume by Scan all volumes for service: share name = %s",
                   __func__, __LINE__, QLIBCErrGet(), pstService->szName);
        }
        return ret;
    default:
        // Any other share type is refused, and szVolume is left untouched.
        syslog(LOG_ERR, "%s(%d)[%X] Bad Share type %d for service: share name = %s", __func__, __LINE__, QLIBCErrGet(),
               pstService->iShareType, pstService->szName);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
}
