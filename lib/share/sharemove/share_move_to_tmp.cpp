// A share move's first half: the source's data is copied into the copy target
// VOL/@tmp/NAME of the destination volume.
#include <syslog.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_sharemove.h"
#include "qorv_sharemove_int.h"

int ShareMoveToTmp(const char *szSrcPath, const char *szDestPath, QORVCOPYOPTION *pCopyOpt)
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
    // The volume is checked before anything is created on it.
    if (ShareMoveDestVolCheck(szDestPath) != 0) {
        return -1;
    }
    // tmpDir is the target without its last component, e.g. /volume2/@tmp for /volume2/@tmp/docs.
    std::string tmpDir = target.substr(0, target.rfind('/'));
    if (QORVShareSetDestFolder(tmpDir.c_str(), 1, 0777) != 0) {
        QLIB_LOGERR("Failed to mkdir = %s, qorverr=[0x%04X]", tmpDir.c_str(), QLIBCErrGet());
        QLIB_ERR_SET(ERR_MKDIR);
        return -1;
    }
    // A target left by an earlier run is cleared first, so the copy starts from an empty place.
    if (ShareMoveTargetClear(target.c_str()) != 0) {
        QLIB_LOGERR("Failed to clean share at path : %s, qorverr=[0x%04X]", target.c_str(), QLIBCErrGet());
        QLIB_ERR_SET(ERR_RMDIR);
        return -1;
    }
    if (ShareMoveCopyTree(szSrcPath, target.c_str(), pCopyOpt) != 0) {
        // A failed copy takes its partial target off the volume again. The clear's own result is
        // ignored, and the error becomes ERR_COPY whatever the copy set.
        ShareMoveTargetClear(target.c_str());
        QLIB_LOGERR("Failed to copy share to other volume:%s, szDestPath:%s, qorverr=[0x%04X]", szSrcPath,
                    target.c_str(), QLIBCErrGet());
        QLIB_ERR_SET(ERR_COPY);
        return -1;
    }
    return 0;
}
