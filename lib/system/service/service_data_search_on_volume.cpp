// Finds the volume on which a service's "@" or "@database" folder lies
// already, so that data left by an earlier placing is used again instead of
// a new empty folder on another volume.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_mountvol.h"
#include "qorv_service.h"
#include "qorv_service_int.h"
#include "qorv_share.h"

int ServiceIDataSearchOnVolume(const QORVVOLINFOLIST *pVolList, const char *szFolder, char *szVolume, int cbVolume,
                               int iKindMask, int iFsExcludeMask)
{
    if (!szFolder || !*szFolder || !szVolume || cbVolume <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    qsvc::VolList owned(pVolList ? nullptr : QORVMountVolAllEnum(0, iKindMask));
    for (const QORVVOLINFOLIST *pVol = pVolList ? pVolList : owned.get(); pVol; pVol = pVol->pNext) {
        if (!qsvc::VolumeAllowed(pVol, iKindMask, iFsExcludeMask)) {
            continue;
        }
        std::string path = std::string(pVol->szVolPath) + "/" + szFolder;
        if (QORVShareCheckFolderState(path.c_str()) != 1) {
            continue;
        }
        size_t cchPath = strlen(pVol->szVolPath);
        if (cchPath >= static_cast<size_t>(cbVolume)) {
            QLIB_ERR_SET(ERR_BUFFER_SIZE);
            return -1;
        }
        memcpy(szVolume, pVol->szVolPath, cchPath + 1);
        return 1;
    }
    return 0;
}
