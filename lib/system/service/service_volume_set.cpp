// Creates the place of a service's data on a volume: its shared folder
// (type 1), or its hidden "@" or "@database" folder (types 0 and 2).
#include <syslog.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_daemon.h"
#include "qorv_fs.h"
#include "qorv_service.h"
#include "qorv_service_int.h"
#include "qorv_share.h"
#include "qorv_shareset.h"

int QORVServiceVolumeSet(const QORVSERVICE *pstService, const char *szPath)
{
    // The first check that fails gives the text for the log.
    const char *szFailed = !pstService ? "((void *)0) != pstService"
                           : !szPath   ? "((void *)0) != szPath"
                           : !*szPath  ? "0 != *szPath"
                                       : nullptr;
    if (szFailed) {
        QLIB_LOG_INVALID_ARG(szFailed, 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // A share type outside the range from AT_FOLDER to DATABASE is refused before anything is
    // created.
    if (pstService->iShareType < QORV_SERVICE_SHARE_AT_FOLDER || pstService->iShareType > QORV_SERVICE_SHARE_DATABASE) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // For a folder type, only the folder and its missing parents are made, owned by the service
    // account with mode 0755; no share record or reload is involved.
    if (pstService->iShareType != QORV_SERVICE_SHARE_SHARED) {
        if (QORVFSMkdirP(szPath, nullptr, 1, qsvc::kServiceUid, qsvc::kServiceGid, 0755) != 0) {
            QLIB_LOGERR("Failed to prepare path [%s] [0x%04X %s:%d]", szPath, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
            return -1;
        }
        return 0;
    }

    // Only the surveillance service's own account writes its recordings;
    // every other service share is written by the administrator.
    bool blSurveillance = pstService->iId == QORV_SERVICE_SURVEILLANCE;
    // The record starts zeroed, so any field not set below stays zero or null.
    QORVSHARE share{};
    share.szName = const_cast<char *>(pstService->szName);
    share.szComment = const_cast<char *>("System default shared folder");
    share.szPath = const_cast<char *>(szPath);
    share.szInvalidUsers = const_cast<char *>("");
    // For surveillance, "admin" is on the read list of a read-only share; for every other service,
    // "admin" is on the write list of a read-write share.
    share.szReadList = const_cast<char *>(blSurveillance ? "admin" : "");
    share.szWriteList = const_cast<char *>(blSurveillance ? "" : "admin");
    share.fType = blSurveillance ? QORV_SHARE_FTYPE_RO : QORV_SHARE_FTYPE_RW;
    share.fBrowseable = 1;
    share.ftpDisable = 0;
    share.status = QORVShareDefaultStatusGet(pstService->szName);
    // A share that already exists counts as success, so the call can be repeated; the reload below
    // runs in both cases.
    if (QORVShareSet(nullptr, &share, nullptr) != 0 && QLIBCErrGet() != ERR_SHARE_EXISTS) {
        QLIB_LOGERR("[%X] failed to Set share", QLIBCErrGet());
        return -1;
    }
    QORVServiceFileServicesReload();
    return 0;
}
