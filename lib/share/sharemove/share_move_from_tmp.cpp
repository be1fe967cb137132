// A share move's second half: the copy target is renamed into the destination
// and the source goes only once the data stands in its new place.
#include <sys/stat.h>
#include <syslog.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "../qorv_share_names_int.h"
#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_ea.h"
#include "qorv_sharemove.h"
#include "qorv_sharemove_int.h"

int ShareMoveFromTmp(const char *szSrcPath, const char *szDestPath)
{
    if (!szSrcPath || !szDestPath) {
        QLIB_LOGERR("Parameters error.");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string target;
    if (!ShareMoveIsSharePath(szSrcPath) || !ShareMoveIsSharePath(szDestPath) ||
        ShareMoveCopyTargetGet(szDestPath, target) != 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (SHAREIRemoveDir(szDestPath, 0) != 1) {
        QLIB_LOGERR("Failed to clean share at path : %s, qorverr=[0x%04X]", szDestPath, QLIBCErrGet());
        QLIB_ERR_SET(ERR_RMDIR);
        return -1;
    }
    bool blDb = ShareMoveIsDbShare(szDestPath) == 1;
    if (blDb) {
        std::string parent(szDestPath, strrchr(szDestPath, '/') - szDestPath);
        struct stat st {
        };
        if (lstat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            if (lstat(parent.c_str(), &st) == 0) {
                QLIBCProcExec("/bin/rm", "-Rf", parent.c_str());
            }
            if (mkdir(parent.c_str(), 0700) != 0) {
                QLIB_ERR_SET(errno == ENOSPC ? int(ERR_NO_SPACE) : int(ERR_MKDIR));
                QLIB_LOGERR("Failed to mkdir : %s , reason=%m", parent.c_str());
                QLIB_LOGERR("Failed to clean share at path : %s, qorverr=[0x%04X]", parent.c_str(), QLIBCErrGet());
                QLIB_ERR_SET(ERR_RMDIR);
                return -1;
            }
        }
    }
    // The copy target lies in the volume's "@tmp", which others may write:
    // only a folder is renamed into the share's place, never a link or a
    // file put at its name since the copy.
    struct stat stTarget {
    };
    if (lstat(target.c_str(), &stTarget) != 0 || !S_ISDIR(stTarget.st_mode)) {
        QLIB_LOGERR("Failed to change share to other volume:%s, szDestPath:%s: the copy is no folder", target.c_str(),
                    szDestPath);
        QLIB_ERR_SET(ERR_MOVE_VOLUME);
        return -1;
    }
    if (rename(target.c_str(), szDestPath) != 0) {
        QLIB_LOGERR("Failed to change share to other volume:%s, szDestPath:%s, errno=%d/%m", target.c_str(), szDestPath,
                    errno);
        ShareMoveTargetClear(target.c_str());
        QLIB_ERR_SET(ERR_MOVE_VOLUME);
        return -1;
    }
    if (QORVEARename(target.c_str(), szDestPath, -1, nullptr) != 0) {
        return -1;
    }
    // The mode goes through the folder's own descriptor: whatever stands at
    // the name now, nothing a link names is chmod()ed.
    if (sharenames::ChmodFolder(szDestPath, blDb ? 0700 : 0777) != 0) {
        QLIB_LOGERR("Failed to chmod %s, errno=%d/%m", szDestPath, errno);
    }
    if (!blDb) {
        ShareMoveAclCopy(szSrcPath, szDestPath);
    }
    QLIB_LOG(LOG_DEBUG, "[%s][%s]", szSrcPath, szDestPath);
    if (strcmp(szSrcPath, szDestPath) != 0 && SHAREIRemoveDir(szSrcPath, 0) != 1) {
        QLIB_LOGERR("Failed to remove the dir which path=%s and type=[0]", szSrcPath);
    }
    return 0;
}
