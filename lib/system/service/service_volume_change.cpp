// Moves a service's "@" or "@database" folder from the volume its link
// names to another volume. Free space is checked before anything is
// copied; the old folder goes only once the copy stands in its new place.
#include <sys/stat.h>
#include <syslog.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_fs.h"
#include "qorv_service.h"
#include "qorv_service_int.h"
#include "qorv_sharemove.h"
#include "qorv_volpath.h"

int QORVServiceVolumeChange(const QORVSERVICE *pstService, const char *szNewVolume)
{
    // The first check that fails gives the text for the log.
    const char *szFailed = !pstService     ? "((void *)0) != pServ"
                           : !szNewVolume  ? "((void *)0) != szNewVolume"
                           : !*szNewVolume ? "0 != *szNewVolume"
                                           : nullptr;
    if (szFailed) {
        QLIB_LOG_INVALID_ARG(szFailed, 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string folder;
    const char *szSubFolder = nullptr;
    switch (pstService->iShareType) {
    // A shared folder is not moved here: the call succeeds with nothing done.
    case QORV_SERVICE_SHARE_SHARED:
        return 0;
    case QORV_SERVICE_SHARE_AT_FOLDER:
        folder = std::string("@") + pstService->szName;
        break;
    // For a database service the folder is NAME under "@database", and the "@database" parent on
    // the new volume is made first, owned by the service account with mode 0755.
    case QORV_SERVICE_SHARE_DATABASE: {
        folder = pstService->szName;
        szSubFolder = "@database";
        std::string dbDir = std::string(szNewVolume) + "/" + szSubFolder;
        if (QORVFSMkdirP(dbDir.c_str(), nullptr, 1, qsvc::kServiceUid, qsvc::kServiceGid, 0755) != 0) {
            QLIB_LOGERR("Failed to prepare dir [%s] [0x%04X %s:%d]", dbDir.c_str(), QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            return -1;
        }
        break;
    }
    default:
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }

    // Whatever code the check set is replaced by ERR_VOLUME_SPACE, and nothing has been copied
    // yet.
    if (CheckTargetFolderSize(folder.c_str(), szSubFolder, pstService->szVolume, szNewVolume) != 0) {
        QLIB_LOGERR("Failed to get check free space. [Volume %s] ", szNewVolume);
        QLIB_ERR_SET(ERR_VOLUME_SPACE);
        return -1;
    }
    // For example, a database service "mysql" moving from "/volume1" to "/volume2" gives rest
    // "@database/mysql", oldPath "/volume1/@database/mysql" and newPath
    // "/volume2/@database/mysql"; an "@" service "web" gives rest "@web".
    std::string rest = szSubFolder ? std::string(szSubFolder) + "/" + folder : folder;
    std::string oldPath = std::string(pstService->szVolume) + "/" + rest;
    std::string newPath = std::string(szNewVolume) + "/" + rest;

    QORVVOLPATH volPath{};
    // The kind of the new volume picks the copy method below; if the parse failed without setting
    // a code, ERR_BAD_PARAMETER is set so that the -1 carries one.
    if (QORVVolumePathParse(newPath.c_str(), &volPath) != 1) {
        if (QLIBCErrGet() == 0) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
        }
        QLIB_LOGERR("Failed to check volume type: newpath = %s [0x%04X %s:%d]", newPath.c_str(), QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    struct stat st;
    // When the old folder exists, USB and SATA volumes get a copy and other volumes a share move;
    // any negative result becomes -1, and any other result becomes 0.
    if (stat(oldPath.c_str(), &st) == 0) {
        bool blExternal = volPath.nKind == QORV_VOLUME_USB || volPath.nKind == QORV_VOLUME_SATA;
        int ret = blExternal ? QORVCopyDirToExternal(oldPath.c_str(), newPath.c_str(), 0, nullptr)
                             : QORVShareMove(oldPath.c_str(), newPath.c_str(), QORV_SHARE_MOVE_ALL, nullptr);
        return ret < 0 ? -1 : 0;
    }
    // With no old data, only the empty folder is made; the call must also leave szEnd pointing at
    // an empty string, otherwise this counts as failure.
    const char *szEnd = nullptr;
    if (QORVFSMkdirP(newPath.c_str(), &szEnd, 1, static_cast<uid_t>(-1), static_cast<gid_t>(-1), -1) != 0 || !szEnd ||
        *szEnd) {
        return -1;
    }
    return 0;
}
