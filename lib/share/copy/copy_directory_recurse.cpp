// One level of the folder copy: the folder itself (renamed whole when it
// can be), its files through the file copy, its sub-folders by recursion,
// then its attributes. A failed entry does not stop the walk unless the
// caller asks, but the walk then reports failure; on a move, entries that
// cannot be carried (links, special files, stray "._" files) keep their
// source folder in place, so no caller removes a source that was not
// copied whole.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_guard.h"
#include "qorv_backup.h"
#include "qorv_copy.h"
#include "qorv_copy_int.h"
#include "qorv_ea.h"
#include "qorv_fs.h"

namespace
{

int Fail(const QORVCOPYOPTION &opt, const char *szPath, int code, int line)
{
    QLIBCErrSet(code, __FILE_NAME__, line);
    if (opt.pfnError) {
        opt.pfnError(szPath, code);
    }
    return -1;
}

// 1 moved whole, 0 go on with the copy route, -1 failed.
int MoveWhole(const char *szSrc, const char *szDst, const QORVCOPYOPTION &opt, int iSrcType, int iDstType,
              int blFileIndex)
{
    if (rename(szSrc, szDst) == 0) {
        struct stat st;
        if (lstat(szDst, &st) != 0) {
            QLIB_LOGERR("failed to get size of [%s], reason=[(%d)%m]", szDst, errno);
            QLIB_ERR_SET(ERR_STAT);
            return -1;
        }
        if (opt.pfnProgress) {
            opt.pfnProgress(static_cast<int64_t>(QORVFSGetDirSize(szDst)), 0);
        }
        QORVEACopy(szSrc, szDst, opt.blMove, opt.blKeepEADir, iSrcType, iDstType, blFileIndex, opt.blNoMediaIndex != 1);
        return 1;
    }
    int err = errno;
    switch (err) {
    case EXDEV:
    case EBUSY:
    case EEXIST:
    case ENOTEMPTY:
        return 0;
    case EROFS:
    case EACCES:
    case EPERM:
    case ENOENT:
        QLIB_LOGERR("rename fail from(%s) to(%s) reason[(%d)%s]", szSrc, szDst, err, strerror(err));
        QLIB_ERR_SET(err == ENOENT ? ERR_NOT_EXIST : ERR_ACCESS);
        return -1;
    default:
        QLIB_LOGERR("rename [%s] to [%s] fail reason[(%d)%s]", szSrc, szDst, err, strerror(err));
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
}

// Creates the destination folder or checks the one there; false after
// Fail(). bKeepSource notes that a move must leave the source folder.
bool MakeDestination(const std::string &dst, const struct stat &stSrc, const QORVCOPYOPTION &opt, bool &bKeepSource)
{
    if (mkdir(dst.c_str(), stSrc.st_mode & 07777) == 0) {
        return true;
    }
    int err = errno;
    if (err == EEXIST) {
        if (opt.iOverwrite == 0) {
            bKeepSource = true;
        }
        struct stat st;
        if (lstat(dst.c_str(), &st) != 0) {
            int e = errno;
            if (e == ENOENT) {
                Fail(opt, dst.c_str(), ERR_NO_DEVICE, __LINE__);
            } else if (e == EACCES) {
                Fail(opt, dst.c_str(), ERR_ACCESS, __LINE__);
            } else {
                QLIB_LOGERR("failed to stat destination path = %s, reason=[(%d)%s]", dst.c_str(), e, strerror(e));
                Fail(opt, dst.c_str(), ERR_STAT, __LINE__);
            }
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            Fail(opt, dst.c_str(), ERR_NOT_DIR, __LINE__);
            return false;
        }
        return true;
    }
    int code;
    switch (err) {
    case EACCES:
    case EPERM:
        code = ERR_ACCESS;
        break;
    case ENOENT:
        code = ERR_NO_DEVICE;
        break;
    case ENAMETOOLONG:
        code = ERR_COPY_NAME_LONG;
        break;
    case ENOSPC:
        code = ERR_NO_SPACE;
        break;
    case EDQUOT:
        code = ERR_COPY_DQUOT;
        break;
    case EROFS:
        code = ERR_READ_ONLY_FS;
        break;
    default:
        QLIB_LOGERR("failed to mkdir path = %s, reason=[(%d)/%s]", dst.c_str(), err, strerror(err));
        code = ERR_EXTERNAL;
    }
    Fail(opt, dst.c_str(), code, __LINE__);
    return false;
}

// What one level of the copy carries from phase to phase.
struct FolderCopy {
    const char *szSrc;
    const QORVCOPYOPTION *pOpt;
    const QORVCOPYOPTION &opt;
    int iSrcType;
    int iDstType;
    int blFileIndex;
    DirPtr src{};
    std::string dst{};
    struct stat stSrc {
    };
    // A move must leave the source folder: the destination was there already.
    bool bKeepSource = false;
    // A move left something behind (cancelled, or an entry it cannot carry).
    bool bIncomplete = false;
    bool bAnyFailed = false;
    // The files of one folder lie on one volume: its type is looked up at
    // the first file, not again for each.
    static constexpr int kNotLooked = -2;
    int iFileType = kNotLooked;
};

// Opens the source folder without following a link, and reads its stat
// record for the destination's mode and the finish. -1 after Fail().
int OpenSource(FolderCopy &fc)
{
    int fdSrc = open(fc.szSrc, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    fc.src.reset(fdSrc >= 0 ? fdopendir(fdSrc) : nullptr);
    if (!fc.src) {
        int err = errno;
        if (fdSrc >= 0) {
            close(fdSrc);
        }
        if (err != EACCES && err != ENOENT) {
            QLIB_LOGERR("failed to opendir: source dir name = %s, reason=[(%d)%s]", fc.szSrc, err, strerror(err));
        }
        return Fail(fc.opt, fc.szSrc,
                    err == EACCES   ? ERR_ACCESS
                    : err == ENOENT ? ERR_NOT_EXIST
                                    : ERR_EXTERNAL,
                    __LINE__);
    }
    return 0;
}

// The destination's name, with the characters a FAT volume refuses
// replaced there. -1 after Fail().
int NameDestination(FolderCopy &fc, const char *szDst)
{
    fc.dst = szDst;
    if (fc.iDstType == FS_TYPE_VFAT) {
        char szFat[QORV_COPY_PATH_MAX];
        if (QORVCopyStrReplaceFATReservedChar(szDst, szFat, sizeof(szFat)) != 0) {
            int code = QLIBCErrGet();
            QLIB_LOGERR("failed to replace FAT filename=[%s], reason=[0x%04X]", szDst, code);
            return Fail(fc.opt, szDst, code == ERR_COPY_NAME_LONG ? code : ERR_EXTERNAL, __LINE__);
        }
        fc.dst = szFat;
    }
    return 0;
}

// Copies one entry of the folder: a file through the file copy, a folder
// by recursion. 0 lets the walk go on; anything else stops it with that
// result (the caller asked to stop at the first error).
int CopyEntry(FolderCopy &fc, const struct dirent *pEnt)
{
    const QORVCOPYOPTION &opt = fc.opt;
    const char *szName = pEnt->d_name;
    int fdSrc = dirfd(fc.src.get());
    std::string srcEntry = std::string(fc.szSrc) + "/" + szName;
    std::string dstEntry = fc.dst + "/" + szName;
    if (srcEntry.size() >= QORV_COPY_PATH_MAX || dstEntry.size() >= QORV_COPY_PATH_MAX) {
        Fail(opt, srcEntry.c_str(), ERR_COPY_NAME_LONG, __LINE__);
        fc.bAnyFailed = true;
        return opt.blStopOnError ? -1 : 0;
    }
    unsigned char type = pEnt->d_type;
    if (fc.iSrcType == FS_TYPE_REISERFS || type == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(fdSrc, szName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            int err = errno;
            fc.bAnyFailed = true;
            if (opt.blStopOnError) {
                if (err != EACCES && err != ENOENT) {
                    QLIB_LOGERR("failed to stat source path = %s, reason=[(%d)%s]", srcEntry.c_str(), err,
                                strerror(err));
                }
                QLIB_ERR_SET(err == EACCES ? ERR_ACCESS : err == ENOENT ? ERR_NOT_EXIST : ERR_EXTERNAL);
                return -1;
            }
            return 0;
        }
        type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_LNK;
    }
    int rc;
    if (type == DT_REG) {
        if (fc.iFileType == FolderCopy::kNotLooked) {
            fc.iFileType = copy::FsTypeOf(fc.szSrc, __FILE_NAME__, __LINE__);
        }
        rc = copy::FileCopyOfType(srcEntry.c_str(), dstEntry.c_str(), fc.pOpt, fc.iFileType, fc.iDstType,
                                  fc.blFileIndex);
    } else if (type == DT_DIR) {
        rc = QORVCopyDirectoryRecurse(srcEntry.c_str(), dstEntry.c_str(), fc.pOpt, fc.iSrcType, fc.iDstType,
                                      fc.blFileIndex);
    } else {
        fc.bIncomplete = fc.bIncomplete || opt.blMove;
        return 0;
    }
    if (rc != 0) {
        fc.bAnyFailed = true;
        return opt.blStopOnError ? rc : 0;
    }
    if (opt.blMove) {
        struct stat st;
        // An entry still there after its move (kept because the
        // destination existed) keeps its folder too.
        if (fstatat(fdSrc, szName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            fc.bIncomplete = true;
        }
    }
    if (opt.blClearArchiveBit && QORVBackupCleanDirArchiveBit(fc.szSrc) != 0) {
        QLIB_LOGERR("QORVBackupCleanDirArchiveBit() failed!! szDir=[%s], qorverr=[0x%04X]", fc.szSrc, QLIBCErrGet());
    }
    return 0;
}

// Walks the folder's entries until the end, a cancel, or a failure the
// caller asked to stop at. 0 at the end or on cancel, else the result.
int WalkEntries(FolderCopy &fc)
{
    const QORVCOPYOPTION &opt = fc.opt;
    struct dirent *pEnt;
    while ((pEnt = readdir(fc.src.get())) != nullptr) {
        const char *szName = pEnt->d_name;
        if (strcmp(szName, ".") == 0 || strcmp(szName, "..") == 0) {
            continue;
        }
        if (copy::IsCarriedByStreams(szName)) {
            // A "._" file on an EA-folder volume is plain data that no
            // stream copy carries: a move cannot take it along.
            if (opt.blMove && strncmp(szName, "._", 2) == 0 && fc.iSrcType != FS_TYPE_VFAT &&
                fc.iSrcType != FS_TYPE_NTFS) {
                fc.bIncomplete = true;
            }
            continue;
        }
        if (opt.pfnCancel && opt.pfnCancel()) {
            fc.bIncomplete = true;
            break;
        }
        int rc = CopyEntry(fc, pEnt);
        if (rc != 0) {
            return rc;
        }
    }
    return 0;
}

// The folder's own attributes, owner and streams from the source's stat
// record, set through the destination's descriptor. -1 when the source
// or the destination can no longer be reached.
int FinishFolder(const FolderCopy &fc)
{
    const QORVCOPYOPTION &opt = fc.opt;
    int fdSrc = dirfd(fc.src.get());
    struct stat stEnd;
    if (fstat(fdSrc, &stEnd) != 0) {
        int err = errno;
        QLIB_LOGERR("failed to stat source path = %s, reason=[(%d)%s]", fc.szSrc, err, strerror(err));
        QLIB_ERR_SET(err == EACCES ? ERR_ACCESS : err == ENOENT ? ERR_NOT_EXIST : ERR_STAT);
        return -1;
    }
    FdGuard fdDst(open(fc.dst.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fdDst.fd < 0) {
        int err = errno;
        if (err != EACCES && err != ENOENT) {
            QLIB_LOGERR("failed to open dest path = %s, reason=[(%d)%s]", fc.dst.c_str(), err, strerror(err));
        }
        QLIB_ERR_SET(err == EACCES   ? static_cast<int>(ERR_ACCESS)
                     : err == ENOENT ? static_cast<int>(ERR_NO_DEVICE)
                                     : static_cast<int>(ERR_EXTERNAL));
        return -1;
    }
    if (opt.blCopyACL) {
        copy::CopyAcl(fc.szSrc, fc.dst.c_str());
    }
    QORVEACopy(fc.szSrc, fc.dst.c_str(), opt.blMove, fc.pOpt ? opt.blKeepEADir : 0, fc.iSrcType, fc.iDstType,
               fc.blFileIndex, fc.pOpt ? opt.blNoMediaIndex != 1 : 1);
    uid_t uid;
    gid_t gid;
    if (fc.iDstType != FS_TYPE_VFAT && copy::OwnerFor(opt, fc.stSrc, uid, gid) && fchown(fdDst.fd, uid, gid) != 0) {
        QLIB_LOGERR("failed to fchown destination to uid=%u, gid=%u, errno=%d/%m", static_cast<unsigned>(uid),
                    static_cast<unsigned>(gid), errno);
    }
    copy::CarryAttributes(fdDst.fd, fc.dst.c_str(), PLATSmbAttrOfStat(&stEnd), PLATFurtherTimeOfStat(&stEnd), fc.stSrc,
                          LOG_ERR);
    return 0;
}

// The level's result: any failed entry fails it, and so does a move that
// left something behind without being cancelled.
int LevelResult(const FolderCopy &fc)
{
    const QORVCOPYOPTION &opt = fc.opt;
    if (fc.bAnyFailed) {
        QLIB_ERR_SET(ERR_COPY);
        return -1;
    }
    if (opt.blMove && fc.bIncomplete && !(opt.pfnCancel && opt.pfnCancel())) {
        QLIB_LOGERR("entries of [%s] were not carried; the folder stays", fc.szSrc);
        QLIB_ERR_SET(ERR_COPY);
        return -1;
    }
    return 0;
}

// A move that carried everything removes the emptied source folder. One
// already gone, or busy as a mount point, is not worth a log line.
void RemoveMovedSource(FolderCopy &fc)
{
    fc.src.reset();
    if (rmdir(fc.szSrc) != 0 && errno != ENOENT && errno != EBUSY) {
        QLIB_LOGERR("failed to remove(%s), reason=[(%d)%m]", fc.szSrc, errno);
    }
}

} // namespace

int QORVCopyDirectoryRecurse(const char *szSrc, const char *szDst, const QORVCOPYOPTION *pOpt, int iSrcType,
                             int iDstType, int blFileIndex)
{
    if (!szSrc || !szDst) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const QORVCOPYOPTION &opt = copy::OptionsOrDefault(pOpt);
    if (opt.blMove) {
        int moved = MoveWhole(szSrc, szDst, opt, iSrcType, iDstType, blFileIndex);
        if (moved != 0) {
            return moved > 0 ? 0 : -1;
        }
    }
    FolderCopy fc{szSrc, pOpt, opt, iSrcType, iDstType, blFileIndex};
    if (OpenSource(fc) != 0 || NameDestination(fc, szDst) != 0) {
        return -1;
    }
    if (fstat(dirfd(fc.src.get()), &fc.stSrc) != 0) {
        return Fail(opt, szSrc, ERR_STAT, __LINE__);
    }
    if (!MakeDestination(fc.dst, fc.stSrc, opt, fc.bKeepSource)) {
        return -1;
    }
    int rc = WalkEntries(fc);
    if (rc != 0) {
        return rc;
    }
    if (FinishFolder(fc) != 0) {
        return -1;
    }
    int ret = LevelResult(fc);
    if (ret == 0 && opt.blMove && !fc.bKeepSource && !fc.bIncomplete) {
        RemoveMovedSource(fc);
    }
    return ret;
}
