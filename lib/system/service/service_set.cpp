// Puts a service's data on a volume and points its link there. The order
// keeps a usable service after any failure: the new share or folder is
// made first, data moves next, and the link changes last, so a failed move
// leaves the link on the old data.
#include <syslog.h>

#include <cstring>
#include <memory>
#include <string>

#include "qlib_err.h"
#include "qorv_service.h"
#include "qorv_service_int.h"
#include "qorv_share.h"

namespace
{

// Room of the link target, as the service record keeps it.
constexpr size_t kTargetMax = sizeof(QORVSERVICE::szLinkTarget);

} // namespace

int QORVServiceSet(int iId, const char *szVolPath)
{
    if (!szVolPath || !*szVolPath) {
        QLIB_LOG_INVALID_ARG(!szVolPath ? "((void *)0) != szVolPath" : "0 != *szVolPath", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    QORVSERVICE service;
    if (QORVServiceSettingGet(iId, &service) < 0) {
        QLIB_LOGERR("[%X] Failed to Get info of service id = %d: VolPath = %s", QLIBCErrGet(), iId, szVolPath);
        return -1;
    }
    bool blMove = service.iLinked && strcmp(service.szVolume, szVolPath) != 0;
    bool blLink = !service.iLinked || blMove;

    std::string target;
    bool blCreate = false;
    qsvc::ShareRecord pShare;
    switch (service.iShareType) {
    case QORV_SERVICE_SHARE_SHARED: {
        QORVSHARE *pRaw = nullptr;
        int ret = QORVShareGet(service.szName, &pRaw);
        pShare.reset(pRaw);
        if (ret == 0 && pShare && pShare->szName) {
            target = std::string(szVolPath) + "/" + pShare->szName;
        } else {
            target = std::string(szVolPath) + "/" + service.szName;
            blCreate = true;
        }
        break;
    }
    case QORV_SERVICE_SHARE_DATABASE:
        target = std::string(szVolPath) + "/@database/" + service.szName;
        blCreate = QORVShareCheckFolderState(target.c_str()) != 1;
        break;
    case QORV_SERVICE_SHARE_AT_FOLDER:
        target = std::string(szVolPath) + "/@" + service.szName;
        blCreate = QORVShareCheckFolderState(target.c_str()) != 1;
        break;
    default:
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        QLIB_LOGERR("Error share type for service = %d", iId);
        return -1;
    }
    // A longer target could not be read back into the service record.
    if (target.size() >= kTargetMax) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        QLIB_LOGERR("Path %s of service %d is longer than %zu bytes", target.c_str(), iId, kTargetMax - 1);
        return -1;
    }
    if (blCreate && QORVServiceVolumeSet(&service, target.c_str()) != 0) {
        QLIB_LOGERR("[%X] Failed to QORVServiceVolumeSet : VolPath = %s , szVol=%s", QLIBCErrGet(), target.c_str(),
                    szVolPath);
        return -1;
    }
    if (blMove && QORVServiceVolumeChange(&service, szVolPath) != 0) {
        return -1;
    }
    if (blLink && QORVServiceLinkSet(iId, target.c_str()) != 0) {
        QLIB_LOGERR("[%X] Failed to Set link for sharename = %s", QLIBCErrGet(), service.szShareName);
        return -1;
    }
    return 0;
}
