// Renames a folder aside into its volume's "@tmp" under a time-stamped
// name, so that it can be removed later without holding the share lock.
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_ea.h"
#include "qorv_fs.h"
#include "qorv_share.h"
#include "qorv_sharemove.h"
#include "qorv_sharemove_int.h"

int QORVShareMove2Tmp(const char *szPath, char *szBuf, int cbBuf)
{
    if (!szPath || !szBuf || cbBuf < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (strncmp(szPath, "/volume", 7) != 0) {
        QLIB_ERR_SET(ERR_PATH_NOT_ALLOWED);
        return -1;
    }
    char szVol[4096];
    if (!ShareMoveIsSharePath(szPath) || ShareMoveVolPathGet(szPath, szVol, sizeof(szVol)) != 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string tmpDir = std::string(szVol) + "/@tmp";
    // "@tmp" must be a real folder: a link there would carry the folder,
    // and its later removal, off the volume.
    struct stat st {
    };
    if (lstat(tmpDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (lstat(tmpDir.c_str(), &st) == 0) {
            unlink(tmpDir.c_str());
        }
        if (mkdir(tmpDir.c_str(), 0777) != 0) {
            int err = errno;
            QLIB_LOGERR("Failed to mkdir [%s], errno=%d/%m", tmpDir.c_str(), err);
            QLIB_ERR_SET(err == ENOSPC ? int(ERR_NO_SPACE) : err == EROFS ? int(ERR_READ_ONLY_FS) : int(ERR_MKDIR));
            return -1;
        }
    }
    std::string aside = tmpDir + (szPath + strlen(szVol)) + "." + std::to_string(static_cast<long>(time(nullptr)));
    // Callers remove the folder by the name they get back: a cut name would
    // be another folder's. Checked before anything moves.
    if (cbBuf > 0 && aside.size() >= static_cast<size_t>(cbBuf)) {
        QLIB_LOGERR("No room for the new name of [%s] (%zu bytes)", szPath, aside.size() + 1);
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    if (rename(szPath, aside.c_str()) != 0) {
        int err = errno;
        QLIB_LOGERR("Failed to rename [%s] to [%s], errno=%d/%m", szPath, aside.c_str(), err);
        QLIB_ERR_SET(err == EROFS ? int(ERR_READ_ONLY_FS) : int(ERR_MOVE_VOLUME));
        return -1;
    }
    int iFSType = QORVGetFSType(tmpDir.c_str(), 0);
    if (QORVEACopy(szPath, aside.c_str(), 1, 0, iFSType, iFSType, 0, 1) < 0) {
        QLIB_LOGERR("Fail to move the EA of %s to %s.[0x%04X %s:%d]", szPath, aside.c_str(), QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    }
    if (cbBuf > 0 && QLIBCCopyOut(szBuf, static_cast<size_t>(cbBuf), aside) != 0) {
        return -1;
    }
    return 0;
}
