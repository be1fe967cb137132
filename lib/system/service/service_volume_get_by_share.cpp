// The volume of a service's shared folder: the parent of the share's path.
#include <syslog.h>

#include <cstring>
#include <memory>
#include <string>

#include "qlib_err.h"
#include "qorv_service.h"
#include "qorv_service_int.h"
#include "qorv_share.h"

int QORVServiceVolumeGetByShare(const char *szShareName, char *szVolume, int cbVolume)
{
    if (!szShareName || !*szShareName || !szVolume || cbVolume <= 0) {
        QLIB_LOG(LOG_DEBUG, "Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    QORVSHARE *pRaw = nullptr;
    int ret = QORVShareGet(szShareName, &pRaw);
    qsvc::ShareRecord pShare(pRaw);
    if (ret != 0) {
        // Only a share that is not there is an answer; a share database
        // that cannot be read is a failure, not "no data anywhere".
        return QLIBCErrGet() == ERR_NO_SUCH_SHARE ? 0 : -1;
    }
    if (!pShare || !pShare->szPath) {
        return 0;
    }
    std::string path(pShare->szPath);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return 0;
    }
    std::string volume = path.substr(0, slash);
    // A cut path would name another volume.
    if (volume.size() >= static_cast<size_t>(cbVolume)) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(szVolume, volume.c_str(), volume.size() + 1);
    return 1;
}
