// Moves a folder to another volume through that volume's "@tmp" folder:
// the copy is made there in full, then renamed into place on the same
// file system, and the source goes only after the rename. "@tmp" itself is
// kept: share moves and share deletions of the same volume work in it too,
// so only this folder's stale copy is removed from it.
//
// "@tmp" may be written by everyone and the destination lies in a share,
// so either name may be swapped for a link meanwhile: the moved folder is
// opened without following a link before the rename, and its mode is set
// through that descriptor, once the destination is seen to be that very
// folder. Nothing is ever changed through a link at either name.
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_copy.h"
#include "qorv_service.h"
#include "qorv_sharemove.h"

namespace
{

bool Present(const char *szPath)
{
    struct stat st;
    return lstat(szPath, &st) == 0;
}

// Copies szSrc into szCopy below szTmpDir; 0 or -1 with the code set and
// no partial copy left.
int CopyToTmp(const char *szSrc, const std::string &tmpDir, const std::string &copy, const QORVCOPYOPTION *pOpt)
{
    if (QORVShareSetDestFolder(tmpDir.c_str(), 1, 0777) != 0) {
        QLIB_ERR_SET(ERR_MKDIR);
        QLIB_LOGERR("Failed to mkdir = %s, qorverr=[0x%04X]", tmpDir.c_str(), QLIBCErrGet());
        return -1;
    }
    // A stale copy left by an earlier run, however it got there; a path
    // the clearing does not reach must not be copied into either.
    if (ShareMoveTargetClear(copy.c_str()) != 0 || Present(copy.c_str())) {
        QLIB_ERR_SET(ERR_RMDIR);
        QLIB_LOGERR("Failed to clean share at path : %s, qorverr=[0x%04X]", copy.c_str(), QLIBCErrGet());
        return -1;
    }
    if (QORVCopyFileCopyDirectory(szSrc, copy.c_str(), pOpt) != 0) {
        SHAREIRemoveDir(copy.c_str(), 0);
        QLIB_ERR_SET(ERR_COPY);
        QLIB_LOGERR("Failed to copy share to other volume:%s, szDestPath:%s, qorverr=[0x%04X]", szSrc, copy.c_str(),
                    QLIBCErrGet());
        return -1;
    }
    return 0;
}

// The copy, opened as the folder it must be; -1 (logged) for anything
// else at its name.
int OpenCopy(const std::string &copy)
{
    int fd = open(copy.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        QLIB_LOGERR("Refused %s: not the folder the copy made (%m)", copy.c_str());
    }
    return fd;
}

// True when the folder at szDst is the one open on fdCopy (no link
// followed).
bool IsFolderOf(int fdCopy, const char *szDst)
{
    FdGuard fdDst(open(szDst, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat stCopy, stDst;
    return fdDst.fd >= 0 && fstat(fdCopy, &stCopy) == 0 && fstat(fdDst.fd, &stDst) == 0 &&
           stCopy.st_dev == stDst.st_dev && stCopy.st_ino == stDst.st_ino;
}

} // namespace

int QORVCopyDirToExternal(const char *szSrc, const char *szDst, int iKeepSource, const QORVCOPYOPTION *pCopyOption)
{
    if (!szSrc || !*szSrc || !szDst || !*szDst) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        QLIB_LOGERR("Parameters error.");
        QLIB_LOGERR("Failed to Copy share's data to @tmp: oldpath = %s , newpath = %s, errno=0x%X\n",
                    szSrc ? szSrc : "", szDst ? szDst : "", QLIBCErrGet());
        return -1;
    }
    std::string dst(szDst);
    while (dst.size() > 1 && dst.back() == '/') {
        dst.pop_back();
    }
    size_t slash = dst.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 >= dst.size()) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        QLIB_LOGERR("Failed to Copy share's data to @tmp: oldpath = %s , newpath = %s, errno=0x%X\n", szSrc, szDst,
                    QLIBCErrGet());
        return -1;
    }
    std::string tmpDir = dst.substr(0, slash) + "/@tmp";
    std::string copy = tmpDir + dst.substr(slash);
    if (CopyToTmp(szSrc, tmpDir, copy, pCopyOption) != 0) {
        QLIB_LOGERR("Failed to Copy share's data to @tmp: oldpath = %s , newpath = %s, errno=0x%X\n", szSrc, szDst,
                    QLIBCErrGet());
        return -1;
    }

    // rename() refuses a folder that still holds something, so a
    // destination the removal left behind can never receive the copy inside
    // it while the source is deleted.
    bool blMoved = false;
    FdGuard fdCopy(OpenCopy(copy));
    if (fdCopy.fd < 0) {
        QLIB_ERR_SET(ERR_MOVE_VOLUME);
    } else if (SHAREIRemoveDir(dst.c_str(), 0) == -1 || Present(dst.c_str())) {
        QLIB_ERR_SET(ERR_MOVE_VOLUME);
        QLIB_LOGERR("Failed to clean share at path : %s, qorverr=[0x%04X]", dst.c_str(), QLIBCErrGet());
    } else if (rename(copy.c_str(), dst.c_str()) != 0 || !IsFolderOf(fdCopy.fd, dst.c_str())) {
        QLIB_ERR_SET(ERR_MOVE_VOLUME);
        QLIB_LOGERR("Failed to change share to other volume:%s, szDestPath:%s, qorverr=[0x%04X]", copy.c_str(),
                    dst.c_str(), QLIBCErrGet());
    } else {
        blMoved = true;
    }
    if (!blMoved) {
        int err = QLIBCErrGet();
        if (SHAREIRemoveDir(copy.c_str(), 0) != 1) {
            QLIB_LOGERR("Failed to remove the dir which path = %s and type = [0]", copy.c_str());
        }
        QLIB_LOGERR("Failed to move share's data from @tmp: oldpath = %s , newpath = %s, errno=0x%X\n", szSrc, szDst,
                    err);
        QLIBCErrSetCode(err);
        return -1;
    }
    (void)fchmod(fdCopy.fd, 0777);
    if (!iKeepSource && SHAREIRemoveDir(szSrc, 0) != 1) {
        QLIB_LOGERR("Failed to remove the dir which path =%s and type = [0]", szSrc);
    }
    return 0;
}
