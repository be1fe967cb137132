// Places a service's data where it is linked now or, for a service not
// linked yet, on the volume chosen for it, and renews its share or folder
// and link there.
#include <syslog.h>

#include <cstring>

#include "qlib_err.h"
#include "qorv_service.h"

int QORVServiceShareLinkSet(int iId)
{
    QORVSERVICE service;
    if (QORVServiceSettingGet(iId, &service) < 0) {
        return -1;
    }
    char szVolume[sizeof(service.szVolume)] = {};
    if (service.iLinked) {
        memcpy(szVolume, service.szVolume, sizeof(szVolume));
    } else if (QORVServiceNewVolumeDecide(nullptr, &service, szVolume, sizeof(szVolume)) != 1) {
        return -1;
    }
    if (QORVServiceSet(iId, szVolume) != 0) {
        QLIB_LOGERR("Failed to set service share %s: volume = %s", service.szName, szVolume);
        return -1;
    }
    return 0;
}
