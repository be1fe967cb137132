// Removes a service's link, when its share goes away.
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_err.h"
#include "qorv_service_int.h"

int QORVServiceLinkRemove(int iId)
{
    if (!qsvc::IdOk(iId)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        syslog(LOG_ERR, "%s(%d)[%X] Failed to get service info : id = %d", __func__, __LINE__, QLIBCErrGet(), iId);
        return -1;
    }
    QORVSERVICE service;
    qsvc::FillFromTable(iId, &service);
    struct stat st;
    // lstat does not follow the link, so a link whose target is gone still counts and is removed.
    // With no entry at the path there is nothing to do, which counts as success.
    if (lstat(service.szLinkPath, &st) != 0) {
        return 0;
    }
    if (unlink(service.szLinkPath) != 0) {
        // ENOENT here means the entry went away after the lstat.
        QLIB_ERR_SET(errno == ENOENT ? static_cast<int>(ERR_NOT_EXIST) : static_cast<int>(ERR_EXTERNAL));
        syslog(LOG_ERR, "%s(%d)[%X] unlink : %s", __func__, __LINE__, QLIBCErrGet(), service.szLinkPath);
        return -1;
    }
    return 0;
}
