// Chooses the volume for a service's data: the one that holds it already,
// else the first volume in list order that the service's kinds and file
// systems allow and that may hold service data at all.
#include <cstring>

#include "qlib_err.h"
#include "qorv_mountvol.h"
#include "qorv_service.h"
#include "qorv_service_int.h"

int QORVServiceNewVolumeDecide(const QORVVOLINFOLIST *pVolList, const QORVSERVICE *pstService, char *szVolume,
                               int cbVolume)
{
    if (!pstService || !szVolume || cbVolume <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int iKindMask = 0;
    int iFsExcludeMask = 0;
    qsvc::VolumeMasks(pstService, &iKindMask, &iFsExcludeMask);
    // The volumes are listed once for the search and the choice (the
    // search lists them again only when there was none).
    qsvc::VolList owned(pVolList ? nullptr : QORVMountVolAllEnum(0, iKindMask));
    const QORVVOLINFOLIST *pList = pVolList ? pVolList : owned.get();
    int found = QORVServiceDataSearch(pList, pstService, szVolume, cbVolume);
    if (found == 1) {
        return 1;
    }
    for (const QORVVOLINFOLIST *pVol = pList; pVol; pVol = pVol->pNext) {
        size_t cchPath = strlen(pVol->szVolPath);
        if (!qsvc::VolumeAllowed(pVol, iKindMask, iFsExcludeMask) || !ServiceIVolumeUsable(pVol) ||
            cchPath >= static_cast<size_t>(cbVolume)) {
            continue;
        }
        memcpy(szVolume, pVol->szVolPath, cchPath + 1);
        return 1;
    }
    QLIB_ERR_SET(ERR_NO_VOLUME);
    return found < 0 ? -1 : 0;
}
