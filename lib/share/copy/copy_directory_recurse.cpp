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
#include "qorv_backup.h"
#include "qorv_copy.h"
#include "qorv_copy_int.h"
#include "qorv_ea.h"
#include "qorv_fs.h"

namespace
{

struct DirGuard {
    DIR *p = nullptr;
    ~DirGuard()
    {
        if (p) {
            closedir(p);
        }
    }
};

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
            syslog(LOG_ERR, "%s:%d failed to get size of [%s], reason=[(%d)%m]", __FILE_NAME__, __LINE__, szDst,
                   errno);
            QLIB_ERR_SET(ERR_STAT);
            return -1;
        }
        if (opt.pfnProgress) {
            opt.pfnProgress(static_cast<int64_t>(QORVFSGetDirSize(szDst)), 0);
        }
        QORVEACopy(szSrc, szDst, opt.blMove, opt.blKeepEADir, iSrcType, iDstType, blFileIndex,
                   opt.blNoMediaIndex != 1);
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
        syslog(LOG_ERR, "%s:%d rename fail from(%s) to(%s) reason[(%d)%s]", __FILE_NAME__, __LINE__, szSrc, szDst,
               err, strerror(err));
        QLIB_ERR_SET(err == ENOENT ? ERR_NOT_EXIST : ERR_ACCESS);
        return -1;
    default:
        syslog(LOG_ERR, "%s:%d rename [%s] to [%s] fail reason[(%d)%s]", __FILE_NAME__, __LINE__, szSrc, szDst, err,
               strerror(err));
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
                syslog(LOG_ERR, "%s:%d failed to stat destination path = %s, reason=[(%d)%s]", __FILE_NAME__,
                       __LINE__, dst.c_str(), e, strerror(e));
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
        syslog(LOG_ERR, "%s:%d failed to mkdir path = %s, reason=[(%d)/%s]", __FILE_NAME__, __LINE__, dst.c_str(),
               err, strerror(err));
        code = ERR_EXTERNAL;
    }
    Fail(opt, dst.c_str(), code, __LINE__);
    return false;
}

// The folder's own attributes, owner and streams from the source's stat
// record, set through the destination's descriptor.
void FinishFolder(const char *szSrc, const std::string &dst, int fdSrc, const struct stat &stSrc,
                  const QORVCOPYOPTION *pOpt, const QORVCOPYOPTION &opt, int iSrcType, int iDstType, int blFileIndex,
                  int fdDst)
{
    if (opt.blCopyACL) {
        copy::CopyAcl(szSrc, dst.c_str());
    }
    QORVEACopy(szSrc, dst.c_str(), opt.blMove, pOpt ? opt.blKeepEADir : 0, iSrcType, iDstType, blFileIndex,
               pOpt ? opt.blNoMediaIndex != 1 : 1);
    uid_t uid;
    gid_t gid;
    if (iDstType != FS_TYPE_VFAT && copy::OwnerFor(opt, stSrc, uid, gid) && fchown(fdDst, uid, gid) != 0) {
        syslog(LOG_ERR, "%s:%d failed to fchown destination to uid=%u, gid=%u, errno=%d/%m", __FILE_NAME__, __LINE__,
               static_cast<unsigned>(uid), static_cast<unsigned>(gid), errno);
    }
    copy::CarryAttributes(fdDst, dst.c_str(), PLATSmbAttrGetFd(fdSrc), PLATFurtherTimeGet(fdSrc), stSrc, LOG_ERR);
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
    DirGuard src;
    int fdSrc = open(szSrc, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    src.p = fdSrc >= 0 ? fdopendir(fdSrc) : nullptr;
    if (!src.p) {
        int err = errno;
        if (fdSrc >= 0) {
            close(fdSrc);
        }
        if (err != EACCES && err != ENOENT) {
            syslog(LOG_ERR, "%s:%d failed to opendir: source dir name = %s, reason=[(%d)%s]", __FILE_NAME__,
                   __LINE__, szSrc, err, strerror(err));
        }
        return Fail(opt, szSrc, err == EACCES ? ERR_ACCESS : err == ENOENT ? ERR_NOT_EXIST : ERR_EXTERNAL, __LINE__);
    }
    std::string dst = szDst;
    if (iDstType == FS_TYPE_VFAT) {
        char szFat[QORV_COPY_PATH_MAX];
        if (QORVCopyStrReplaceFATReservedChar(szDst, szFat, sizeof(szFat)) != 0) {
            int code = QLIBCErrGet();
            syslog(LOG_ERR, "%s:%d failed to replace FAT filename=[%s], reason=[0x%04X]", __FILE_NAME__, __LINE__,
                   szDst, code);
            return Fail(opt, szDst, code == ERR_COPY_NAME_LONG ? code : ERR_EXTERNAL, __LINE__);
        }
        dst = szFat;
    }
    struct stat stSrc;
    if (fstat(dirfd(src.p), &stSrc) != 0) {
        return Fail(opt, szSrc, ERR_STAT, __LINE__);
    }
    bool bKeepSource = false;
    if (!MakeDestination(dst, stSrc, opt, bKeepSource)) {
        return -1;
    }

    constexpr int kNotLooked = -2;
    int iFileType = kNotLooked;
    bool bIncomplete = false;
    bool bAnyFailed = false;
    int ret = 0;
    struct dirent *pEnt;
    while ((pEnt = readdir(src.p)) != nullptr) {
        const char *szName = pEnt->d_name;
        if (strcmp(szName, ".") == 0 || strcmp(szName, "..") == 0) {
            continue;
        }
        if (copy::IsCarriedByStreams(szName)) {
            // A "._" file on an EA-folder volume is plain data that no
            // stream copy carries: a move cannot take it along.
            if (opt.blMove && strncmp(szName, "._", 2) == 0 && iSrcType != FS_TYPE_VFAT &&
                iSrcType != FS_TYPE_NTFS) {
                bIncomplete = true;
            }
            continue;
        }
        if (opt.pfnCancel && opt.pfnCancel()) {
            bIncomplete = true;
            break;
        }
        std::string srcEntry = std::string(szSrc) + "/" + szName;
        std::string dstEntry = dst + "/" + szName;
        if (srcEntry.size() >= QORV_COPY_PATH_MAX || dstEntry.size() >= QORV_COPY_PATH_MAX) {
            Fail(opt, srcEntry.c_str(), ERR_COPY_NAME_LONG, __LINE__);
            bAnyFailed = true;
            if (opt.blStopOnError) {
                return -1;
            }
            continue;
        }
        unsigned char type = pEnt->d_type;
        if (iSrcType == FS_TYPE_REISERFS || type == DT_UNKNOWN) {
            struct stat st;
            if (fstatat(dirfd(src.p), szName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                int err = errno;
                bAnyFailed = true;
                if (opt.blStopOnError) {
                    if (err != EACCES && err != ENOENT) {
                        syslog(LOG_ERR, "%s:%d failed to stat source path = %s, reason=[(%d)%s]", __FILE_NAME__,
                               __LINE__, srcEntry.c_str(), err, strerror(err));
                    }
                    QLIB_ERR_SET(err == EACCES ? ERR_ACCESS : err == ENOENT ? ERR_NOT_EXIST : ERR_EXTERNAL);
                    return -1;
                }
                continue;
            }
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_LNK;
        }
        int rc;
        if (type == DT_REG) {
            // The files of one folder lie on one volume: its type is looked
            // up at the first file, not again for each.
            if (iFileType == kNotLooked) {
                iFileType = copy::FsTypeOf(szSrc, __FILE_NAME__, __LINE__);
            }
            rc = copy::FileCopyOfType(srcEntry.c_str(), dstEntry.c_str(), pOpt, iFileType, iDstType, blFileIndex);
        } else if (type == DT_DIR) {
            rc = QORVCopyDirectoryRecurse(srcEntry.c_str(), dstEntry.c_str(), pOpt, iSrcType, iDstType, blFileIndex);
        } else {
            bIncomplete = bIncomplete || opt.blMove;
            continue;
        }
        if (rc != 0) {
            bAnyFailed = true;
            if (opt.blStopOnError) {
                return rc;
            }
            continue;
        }
        if (opt.blMove) {
            struct stat st;
            // An entry still there after its move (kept because the
            // destination existed) keeps its folder too.
            if (fstatat(dirfd(src.p), szName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                bIncomplete = true;
            }
        }
        if (opt.blClearArchiveBit && QORVBackupCleanDirArchiveBit(szSrc) != 0) {
            syslog(LOG_ERR, "%s:%d QORVBackupCleanDirArchiveBit() failed!! szDir=[%s], qorverr=[0x%04X]",
                   __FILE_NAME__, __LINE__, szSrc, QLIBCErrGet());
        }
    }

    struct stat stEnd;
    if (fstat(dirfd(src.p), &stEnd) != 0) {
        int err = errno;
        syslog(LOG_ERR, "%s:%d failed to stat source path = %s, reason=[(%d)%s]", __FILE_NAME__, __LINE__, szSrc, err,
               strerror(err));
        QLIB_ERR_SET(err == EACCES ? ERR_ACCESS : err == ENOENT ? ERR_NOT_EXIST : ERR_STAT);
        return -1;
    }
    FdGuard fdDst(open(dst.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fdDst.fd < 0) {
        int err = errno;
        if (err != EACCES && err != ENOENT) {
            syslog(LOG_ERR, "%s:%d failed to open dest path = %s, reason=[(%d)%s]", __FILE_NAME__, __LINE__,
                   dst.c_str(), err, strerror(err));
        }
        QLIB_ERR_SET(err == EACCES ? static_cast<int>(ERR_ACCESS) : err == ENOENT ? static_cast<int>(ERR_NO_DEVICE) : static_cast<int>(ERR_EXTERNAL));
        return -1;
    }
    FinishFolder(szSrc, dst, dirfd(src.p), stSrc, pOpt, opt, iSrcType, iDstType, blFileIndex, fdDst.fd);

    if (bAnyFailed) {
        QLIB_ERR_SET(ERR_COPY);
        ret = -1;
    } else if (opt.blMove && bIncomplete && !(opt.pfnCancel && opt.pfnCancel())) {
        syslog(LOG_ERR, "%s:%d entries of [%s] were not carried; the folder stays", __FILE_NAME__, __LINE__, szSrc);
        QLIB_ERR_SET(ERR_COPY);
        ret = -1;
    }
    if (ret == 0 && opt.blMove && !bKeepSource && !bIncomplete) {
        closedir(src.p);
        src.p = nullptr;
        if (rmdir(szSrc) != 0 && errno != ENOENT && errno != EBUSY) {
            syslog(LOG_ERR, "%s:%d failed to remove(%s), reason=[(%d)%m]", __FILE_NAME__, __LINE__, szSrc, errno);
        }
    }
    return ret;
}
