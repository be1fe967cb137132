// Points a service's link in "/var/services" at the folder of its data.
// The new link is made beside the old one and renamed over it, so the
// service never finds its link missing. "/var/services" is made 0755: a
// folder anyone could write would let anyone redirect a service's data.
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "qlib_err.h"
#include "qorv_service_int.h"

namespace
{

// "/var/services" as a real folder; whatever else has its name (a file, a
// link elsewhere) is replaced.
int EnsureLinkDir(const char *szFunc)
{
    struct stat st;
    if (lstat(QORV_SERVICE_LINK_DIR, &st) == 0 && S_ISDIR(st.st_mode)) {
        return 0;
    }
    unlink(QORV_SERVICE_LINK_DIR);
    if (mkdir(QORV_SERVICE_LINK_DIR, 0755) != 0 || chmod(QORV_SERVICE_LINK_DIR, 0755) != 0) {
        QLIB_ERR_SET(errno == ENOSPC ? static_cast<int>(ERR_NO_SPACE) : static_cast<int>(ERR_MKDIR));
        syslog(LOG_ERR, "%s(%d)Failed to mkdir : %s", szFunc, __LINE__, QORV_SERVICE_LINK_DIR);
        return -1;
    }
    return 0;
}

} // namespace

int QORVServiceLinkSet(int iId, const char *szTarget)
{
    if (!szTarget || !*szTarget) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!qsvc::IdOk(iId)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        syslog(LOG_ERR, "%s(%d)[%X] Failed to get service info : id = %d", __func__, __LINE__, QLIBCErrGet(), iId);
        return -1;
    }
    QORVSERVICE service;
    qsvc::FillFromTable(iId, &service);
    if (EnsureLinkDir(__func__) != 0) {
        return -1;
    }
    std::string tmpLink = std::string(service.szLinkPath) + ".new" + std::to_string(getpid());
    unlink(tmpLink.c_str());
    bool blLinked = symlink(szTarget, tmpLink.c_str()) == 0;
    if (!blLinked || rename(tmpLink.c_str(), service.szLinkPath) != 0) {
        QLIB_ERR_SET(blLinked ? static_cast<int>(ERR_RENAME)
                              : (errno == ENOSPC ? static_cast<int>(ERR_NO_SPACE) : static_cast<int>(ERR_EXTERNAL)));
        unlink(tmpLink.c_str());
        syslog(LOG_ERR, "%s(%d)Failed to create link of %s for share=%s", __func__, __LINE__, service.szLinkPath,
               szTarget);
        return -1;
    }
    return 0;
}
