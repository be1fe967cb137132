// A share move by steps: through the destination volume's "@tmp" (1, 2, 3,
// 4), or straight into the destination (8). A direct copy that fails takes
// its partial copy off the destination volume again (a full volume would
// stay full), unless the destination folder was there before the copy: what
// it held then is not the move's to remove.
#include <sys/stat.h>
#include <syslog.h>

#include <cerrno>

#include "qlib_err.h"
#include "qorv_sharemove.h"
#include "qorv_sharemove_int.h"

namespace
{
int MoveDirect(const char *szSrcPath, const char *szDestPath, QORVCOPYOPTION *pCopyOpt)
{
    if (!szSrcPath || !szDestPath) {
        QLIB_LOGERR("Parameters error.");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!ShareMoveIsSharePath(szSrcPath) || !ShareMoveIsSharePath(szDestPath)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (ShareMoveDestVolCheck(szDestPath) != 0) {
        return -1;
    }
    struct stat st;
    bool blDestWasThere = lstat(szDestPath, &st) == 0 || errno != ENOENT;
    if (ShareMoveCopyTree(szSrcPath, szDestPath, pCopyOpt) != 0) {
        if (!blDestWasThere && SHAREIRemoveDir(szDestPath, 0) != 1) {
            QLIB_LOGERR("Failed to remove the dir which path=%s and type = [0]", szDestPath);
        }
        QLIB_LOGERR("Failed to copy share to other volume:%s, szDestPath:%s, qorverr=[0x%04X]", szSrcPath, szDestPath,
                    QLIBCErrGet());
        QLIB_ERR_SET(ERR_COPY);
        return -1;
    }
    char szAside[4096];
    if (QORVShareMove2Tmp(szSrcPath, szAside, sizeof(szAside)) != 0) {
        QLIB_LOGERR("Move %s to @tmp failed. qorverr=0x%04x", szSrcPath, QLIBCErrGet());
        return 0;
    }
    if (SHAREIRemoveDir(szAside, 0) != 1) {
        QLIB_LOGERR("Failed to remove the dir which path=%s and type = [0]", szAside);
    }
    return 0;
}
} // namespace

int QORVShareMove(const char *szSrcPath, const char *szDestPath, int iStep, QORVCOPYOPTION *pCopyOpt)
{
    switch (iStep) {
    case QORV_SHARE_MOVE_TO_TMP:
        return ShareMoveToTmp(szSrcPath, szDestPath, pCopyOpt);
    case QORV_SHARE_MOVE_FROM_TMP:
        return ShareMoveFromTmp(szSrcPath, szDestPath);
    case QORV_SHARE_MOVE_ALL:
        if (ShareMoveToTmp(szSrcPath, szDestPath, pCopyOpt) != 0) {
            QLIB_LOGERR("Failed to Copy share's data to @tmp: oldpath = %s , newpath = %s, errno=0x%X\n",
                        szSrcPath ? szSrcPath : "", szDestPath ? szDestPath : "", QLIBCErrGet());
            return -1;
        }
        if (ShareMoveFromTmp(szSrcPath, szDestPath) != 0) {
            int err = QLIBCErrGet();
            QLIB_LOGERR("Failed to move share's data from @tmp: oldpath = %s , newpath = %s, errno=0x%X\n", szSrcPath,
                        szDestPath, err);
            ShareMoveTmpClean(szDestPath);
            QLIBCErrSetCode(err);
            return -1;
        }
        return 0;
    case QORV_SHARE_MOVE_CLEAN:
        return ShareMoveTmpClean(szDestPath);
    case QORV_SHARE_MOVE_DIRECT:
        return MoveDirect(szSrcPath, szDestPath, pCopyOpt);
    default:
        return -1;
    }
}
