// Whether a volume may hold service data. Unless the model lets data span
// the internal disks and those of an expansion unit, a service's data stays
// on internal disks: an expansion unit may be switched off or taken away,
// and the service would lose its data with it.
#include <syslog.h>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_mountvol.h"
#include "qorv_service.h"
#include "qorv_space.h"

int ServiceIVolumeUsable(const QORVVOLINFOLIST *pVol)
{
    if (!pVol) {
        return 0;
    }
    if (pVol->nKind == QORV_VOLUME_USB || pVol->nKind == QORV_VOLUME_SATA) {
        return 1;
    }
    if (QLIBCFileCheckKeyValue("/etc.defaults/qorvinfo.conf", "supportraidcross", "yes", 0) == 1) {
        return 1;
    }
    SPACE_FILTER filter{};
    filter.szVolPath = pVol->szVolPath;
    SPACE_INFO *pSpaces = nullptr;
    int ret = QORVSpaceInfoEnum(&filter, &pSpaces);
    int usable = 0;
    if (ret <= 0 || !pSpaces) {
        QLIB_LOG(LOG_DEBUG, "Failed to get space %s info", pVol->szVolPath);
    } else if (pSpaces->nContainerType == SPACE_CONTAINER_INTERNAL) {
        usable = 1;
    } else {
        QLIB_LOG(LOG_DEBUG, "Space container type is %d", pSpaces->nContainerType);
    }
    QORVSpaceInfoFree(pSpaces);
    return usable;
}
