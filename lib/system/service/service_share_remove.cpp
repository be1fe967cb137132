// Removes what holds a service's data: its shared folder through the share
// delete, or its "@" / "@database" folder on the volume the link names.
// The link is read back from "/var/services", where it may have been
// changed to point anywhere, so only the service's own folder at the top
// of a volume is ever handed to the removal tool.
#include <syslog.h>

#include <cstring>
#include <memory>
#include <string>

#include "qlib_err.h"
#include "qlib_mresult.h"
#include "qlib_proc.h"
#include "qorv_daemon.h"
#include "qorv_service.h"
#include "qorv_service_int.h"
#include "qorv_share.h"
#include "qorv_shareset.h"
#include "qorv_volpath.h"

namespace
{

struct MResultFree {
    void operator()(QLIBMRESULT *p) const { QLIBCMResultFree(p); }
};

// Components of an absolute path; false for an empty, "." or ".." one.
bool CountComponents(const std::string &path, int *pn)
{
    if (path.empty() || path[0] != '/') {
        return false;
    }
    *pn = 0;
    size_t pos = 1;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string part = path.substr(pos, end - pos);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        ++*pn;
        pos = end + 1;
    }
    return true;
}

// True when szTarget is VOLUME/<the service's folder> and VOLUME is the
// mount point of a data volume: "/volumeN" or "/volumeXN", or the share
// folder of an external disk, "/volumeUSBN/<share>" or "/volumeSATAN/<share>".
bool IsOwnFolder(const QORVSERVICE *pstService, const char *szTarget)
{
    std::string target(szTarget);
    std::string tail = std::string("/") + pstService->szShareName;
    if (target.size() <= tail.size() || target.compare(target.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    std::string volume = target.substr(0, target.size() - tail.size());
    int nTarget = 0;
    int nVolume = 0;
    QORVVOLPATH volPath{};
    if (!CountComponents(target, &nTarget) || !CountComponents(volume, &nVolume) ||
        QORVVolumePathParse(volume.c_str(), &volPath) != 1) {
        return false;
    }
    bool blExternal = volPath.nKind == QORV_VOLUME_USB || volPath.nKind == QORV_VOLUME_SATA;
    return nVolume == (blExternal ? 2 : 1);
}

int RemoveShare(const QORVSERVICE *pstService)
{
    std::unique_ptr<QLIBMRESULT, MResultFree> pResult(QLIBCMResultAlloc());
    if (!pResult) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    QORVSHARE *pRaw = nullptr;
    int ret = QORVShareGet(pstService->szName, &pRaw);
    qsvc::ShareRecord pShare(pRaw);
    if (ret != 0 || !pShare) {
        QLIB_LOGERR("[%X]QORVShareGetCaseLess , ShareName=%s", QLIBCErrGet(), pstService->szName);
        QLIB_ERR_SET(ERR_SERVICE_SHARE);
        return -1;
    }
    const char *rgszNames[] = {pShare->szName};
    QLIBMRESULT *pRes = pResult.release();
    ret = QORVShareDelete(rgszNames, 1, 1, &pRes);
    pResult.reset(pRes);
    if (ret != 0) {
        QLIB_LOGERR("[%X] Failed to remove share %s", QLIBCErrGet(), pstService->szName);
        return -1;
    }
    QORVServiceFileServicesReload();
    return 0;
}

} // namespace

int QORVServiceShareRemove(const QORVSERVICE *pstService)
{
    if (!pstService) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (pstService->iShareType == QORV_SERVICE_SHARE_SHARED) {
        return RemoveShare(pstService);
    }
    const char *szTarget = pstService->szLinkTarget;
    if (!szTarget[0] || QORVShareCheckFolderState(szTarget) != 1) {
        return 0;
    }
    if (!IsOwnFolder(pstService, szTarget)) {
        QLIB_LOGERR("Link of service %s points at %s, not at its folder on a volume: nothing removed",
                    pstService->szName, szTarget);
        return 0;
    }
    if (QLIBCProcExec("/bin/rm", "-Rf", szTarget) != 0) {
        QLIB_ERR_SET(ERR_RMDIR);
        QLIB_LOGERR("Failed to rmdir : %s", szTarget);
        return -1;
    }
    return 0;
}
