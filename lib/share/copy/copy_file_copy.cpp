// Copies or moves one regular file with what the appliance attaches to it.
// Neither path is followed through a symbolic link and owner, attributes
// and times are set on the open destination, so a link planted at the
// destination cannot make a copy run as root write or chown another file.
// An existing destination is truncated only once the copy is sure to run.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_copy.h"
#include "qorv_copy_int.h"
#include "qorv_ea.h"
#include "qorv_fs.h"

namespace
{

enum class Outcome { Done, Skipped, Failed };

// The move by rename(); Failed with the record set, or Skipped when the
// file systems differ and the copy route must take over (errno EXDEV).
Outcome MoveByRename(const char *szSrc, const char *szDst, const QORVCOPYOPTION &opt, int iSrcType, int iDstType,
                     int blFileIndex, bool &bCrossDevice)
{
    bCrossDevice = false;
    if (rename(szSrc, szDst) != 0) {
        int err = errno;
        switch (err) {
        case EXDEV:
            bCrossDevice = true;
            return Outcome::Skipped;
        case EISDIR:
            QLIB_ERR_SET(ERR_COPY_IS_DIR);
            break;
        case EROFS:
        case EACCES:
        case EPERM:
            QLIB_ERR_SET(ERR_ACCESS);
            break;
        case ENOENT:
            QLIB_ERR_SET(ERR_NOT_EXIST);
            break;
        case ENAMETOOLONG:
            QLIB_ERR_SET(ERR_COPY_NAME_LONG);
            break;
        default:
            QLIB_LOGERR("rename [%s] to [%s] fail (%d)%s", szSrc, szDst, err, strerror(err));
            QLIB_ERR_SET(ERR_EXTERNAL);
        }
        return Outcome::Failed;
    }
    // What was moved is looked at and given its owner through a descriptor
    // of the file itself; only a link (or another special file) goes by its
    // name, which lchown() does not follow.
    struct stat st;
    FdGuard moved(open(szDst, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (moved.fd >= 0 ? fstat(moved.fd, &st) != 0 : lstat(szDst, &st) != 0) {
        QLIB_LOGERR("failed to get size of [%s], reason=[(%d)%m]", szDst, errno);
        QLIB_ERR_SET(ERR_STAT);
        return Outcome::Failed;
    }
    int dstType = iDstType >= 0 ? iDstType : QORVGetFSType(copy::FolderOf(szDst).c_str(), 0);
    uid_t uid;
    gid_t gid;
    // A file with more names than this one keeps its owner: giving it away
    // would give away whatever the other names are (a hard link planted in
    // a share to a file its user may not have).
    bool blShared = S_ISREG(st.st_mode) && st.st_nlink != 1;
    if (blShared && opt.blKeepOwner == 0) {
        QLIB_LOGERR("[%s] has %lu links: its owner is left as it is", szDst, static_cast<unsigned long>(st.st_nlink));
    }
    if (dstType != FS_TYPE_VFAT && opt.blKeepOwner == 0 && !blShared && copy::OwnerFor(opt, st, uid, gid) &&
        (moved.fd >= 0 ? fchown(moved.fd, uid, gid) : lchown(szDst, uid, gid)) != 0) {
        QLIB_LOGERR("failed to chown destination to uid=%u, gid=%u, errno=%d/%m", static_cast<unsigned>(uid),
                    static_cast<unsigned>(gid), errno);
    }
    if (opt.pfnProgress) {
        opt.pfnProgress(st.st_size, 0);
    }
    QORVEACopy(szSrc, szDst, 1, opt.blKeepEADir, iSrcType, iDstType, blFileIndex, opt.blNoMediaIndex != 1);
    return Outcome::Done;
}

// Maps a failed open of the destination to its code.
void DstOpenFailed(const char *szDst, int err)
{
    switch (err) {
    case EISDIR:
        QLIB_ERR_SET(ERR_COPY_IS_DIR);
        break;
    case EPERM:
    case EACCES:
        QLIB_ERR_SET(ERR_ACCESS);
        break;
    case ENAMETOOLONG:
        QLIB_ERR_SET(ERR_COPY_NAME_LONG);
        break;
    case EROFS:
        QLIB_ERR_SET(ERR_READ_ONLY_FS);
        break;
    default:
        QLIB_LOGERR("open dst: [%s] is not a regular file [(%d)%s]", szDst, err, strerror(err));
        QLIB_ERR_SET(ERR_EXTERNAL);
    }
}

struct CopyState {
    std::string dst; // the destination actually written
    bool created = false;
    bool cancelled = false;
};

// The destination's volume type when the caller left it to be looked up,
// and its name with the characters a FAT volume refuses replaced there.
bool NameDestination(const char *szDst, int &iDstType, CopyState &state)
{
    if (iDstType < 0) {
        std::string folder = copy::FolderOf(szDst);
        struct statfs sfs;
        if (PLATStatfs(folder.c_str(), &sfs) != 0) {
            copy::StatfsFailed(__FILE_NAME__, __LINE__, folder.c_str(), errno);
            return false;
        }
        iDstType = QORVGetFSType(folder.c_str(), 0);
    }
    state.dst = szDst;
    if (iDstType == FS_TYPE_VFAT) {
        char szFat[QORV_COPY_PATH_MAX];
        if (QORVCopyStrReplaceFATReservedChar(szDst, szFat, sizeof(szFat)) != 0) {
            int code = QLIBCErrGet();
            QLIB_LOGERR("failed to replace FAT filename = %s, reason=[0x%04X]", szDst, code);
            if (code != ERR_COPY_NAME_LONG) {
                QLIB_ERR_SET(ERR_EXTERNAL);
            }
            return false;
        }
        state.dst = szFat;
    }
    return true;
}

// Opens the destination: created when new, opened for overwriting when
// the caller allows it, or renamed once through the caller's pfnRename.
// Skipped when it exists and may be neither overwritten nor renamed.
Outcome OpenDestination(const QORVCOPYOPTION &opt, mode_t mode, CopyState &state, FdGuard &out, struct stat &stDst)
{
    for (int attempt = 0; out.fd < 0; ++attempt) {
        out.fd = QORVCopyOpenAndCheckIsRegular(state.dst.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode, &stDst);
        if (out.fd >= 0) {
            state.created = true;
            break;
        }
        int err = errno;
        if (err == EEXIST && opt.iOverwrite != 0) {
            out.fd = QORVCopyOpenAndCheckIsRegular(state.dst.c_str(), O_WRONLY, 0, &stDst);
            if (out.fd >= 0) {
                break;
            }
            err = errno;
            if (err == ENOENT) {
                continue; // gone meanwhile: create it after all
            }
            // A file with another name elsewhere is replaced at this name,
            // never written through (once: a planter gets no loop).
            if (err == EMLINK && attempt == 0 && unlink(state.dst.c_str()) == 0) {
                continue;
            }
        }
        if (err == EEXIST) {
            if (!opt.pfnRename) {
                return Outcome::Skipped;
            }
            char szNew[QORV_COPY_PATH_MAX];
            if (attempt > 0 || opt.pfnRename(state.dst.c_str(), szNew, sizeof(szNew)) != 0) {
                QLIB_ERR_SET(ERR_NOT_FOLDER_EXISTS);
                return Outcome::Failed;
            }
            szNew[sizeof(szNew) - 1] = '\0';
            state.dst = szNew;
            continue;
        }
        DstOpenFailed(state.dst.c_str(), err);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// A destination this copy created goes again when the copy is refused.
void RemoveCreated(const CopyState &state)
{
    if (state.created) {
        unlink(state.dst.c_str());
    }
}

// Refuses a file FAT cannot hold or a volume without room for it before
// a byte is written; Skipped when both paths name the same file.
Outcome CheckRoom(const struct stat &stSrc, const struct stat &stDst, int fdOut, int iDstType, const CopyState &state)
{
    if (iDstType == FS_TYPE_VFAT && stSrc.st_size >= QORV_COPY_FAT_LIMIT) {
        RemoveCreated(state);
        QLIB_ERR_SET(ERR_COPY_FAT_SIZE);
        return Outcome::Failed;
    }
    if (stSrc.st_dev == stDst.st_dev && stSrc.st_ino == stDst.st_ino) {
        return Outcome::Skipped;
    }
    if (stSrc.st_size > QORV_COPY_SPACE_CHECK) {
        struct statfs sfs;
        if (PLATFstatfs(fdOut, &sfs) != 0) {
            QLIB_LOGERR("fstatfs failed. errno=%d/%m", errno);
            RemoveCreated(state);
            QLIB_ERR_SET(ERR_EXTERNAL);
            return Outcome::Failed;
        }
        uint64_t cbFree = static_cast<uint64_t>(sfs.f_bavail) * static_cast<uint64_t>(sfs.f_bsize);
        if (cbFree < static_cast<uint64_t>(stSrc.st_size)) {
            RemoveCreated(state);
            QLIB_ERR_SET(ERR_NO_SPACE);
            return Outcome::Failed;
        }
    }
    return Outcome::Done;
}

// Writes the data over the destination. A failed or cancelled copy
// removes the half-written destination, keeping the copy's own code;
// a cancel is Skipped, not a failure.
Outcome WriteData(int fdIn, int fdOut, const struct stat &stSrc, const QORVCOPYOPTION &opt, CopyState &state)
{
    if (!state.created && ftruncate(fdOut, 0) != 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return Outcome::Failed;
    }
    if (QORVCopyFileCopyFd(fdIn, fdOut, stSrc.st_size, opt.pfnProgress, opt.pfnCancel) != 0) {
        int code = QLIBCErrGet();
        if (remove(state.dst.c_str()) != 0) {
            QLIB_LOGERR("remove dst: [%s] error(%d)%m", state.dst.c_str(), errno);
        }
        QLIBCErrSetCode(code);
        if (opt.pfnCancel && opt.pfnCancel()) {
            state.cancelled = true;
            return Outcome::Skipped;
        }
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// Owner, attributes and times on the open destination, then its close,
// whose failure can be the first sign of a full volume; ACL and streams
// follow by path once the file is whole.
Outcome FinishFile(const char *szSrc, FdGuard &out, const struct stat &stSrc, const QORVCOPYOPTION &opt, int iSrcType,
                   int iDstType, int blFileIndex, const CopyState &state)
{
    uid_t uid;
    gid_t gid;
    if (iDstType != FS_TYPE_VFAT && copy::OwnerFor(opt, stSrc, uid, gid) && fchown(out.fd, uid, gid) != 0) {
        QLIB_LOGERR("failed to fchown destination to uid=%u, gid=%u, errno=%d/%m", static_cast<unsigned>(uid),
                    static_cast<unsigned>(gid), errno);
    }
    copy::CarryAttributes(out.fd, state.dst.c_str(), PLATSmbAttrOfStat(&stSrc), PLATFurtherTimeOfStat(&stSrc), stSrc,
                          LOG_DEBUG);
    if (out.Close() != 0) {
        int err = errno;
        (void)remove(state.dst.c_str()); // best effort: the failure is the close's
        QLIB_ERR_SET(err == ENOSPC ? ERR_NO_SPACE : ERR_WRITE);
        return Outcome::Failed;
    }
    if (opt.blCopyACL) {
        copy::CopyAcl(szSrc, state.dst.c_str());
    }
    QORVEACopy(szSrc, state.dst.c_str(), opt.blMove, opt.blKeepEADir, iSrcType, iDstType, blFileIndex,
               opt.blNoMediaIndex != 1);
    return Outcome::Done;
}

// The copy route: from the destination's name through the data to the
// streams.
Outcome CopyData(const char *szSrc, const char *szDst, const QORVCOPYOPTION &opt, int iSrcType, int iDstType,
                 int blFileIndex, CopyState &state)
{
    if (!NameDestination(szDst, iDstType, state)) {
        return Outcome::Failed;
    }
    struct stat stSrc;
    FdGuard in(QORVCopyOpenAndCheckIsRegular(szSrc, O_RDONLY, 0, &stSrc));
    if (in.fd < 0) {
        if (errno == EACCES) {
            QLIB_ERR_SET(ERR_ACCESS);
        } else {
            QLIB_LOGERR("failed to check [%s] [(%d)%m]", szSrc, errno);
            QLIB_ERR_SET(ERR_EXTERNAL);
        }
        return Outcome::Failed;
    }
    FdGuard out;
    struct stat stDst;
    Outcome outcome = OpenDestination(opt, stSrc.st_mode & 07777, state, out, stDst);
    if (outcome == Outcome::Done) {
        outcome = CheckRoom(stSrc, stDst, out.fd, iDstType, state);
    }
    if (outcome == Outcome::Done) {
        outcome = WriteData(in.fd, out.fd, stSrc, opt, state);
    }
    if (outcome == Outcome::Done) {
        outcome = FinishFile(szSrc, out, stSrc, opt, iSrcType, iDstType, blFileIndex, state);
    }
    return outcome;
}

} // namespace

int QORVCopyFileCopy(const char *szSrc, const char *szDst, const QORVCOPYOPTION *pOpt, int iDstType, int blFileIndex)
{
    if (!szSrc || !szDst) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int iSrcType = copy::FsTypeOf(szSrc, __FILE_NAME__, __LINE__);
    return copy::FileCopyOfType(szSrc, szDst, pOpt, iSrcType, iDstType, blFileIndex);
}

namespace copy
{

// iSrcType < 0 is a failed type look-up, reported to pfnError like any
// other failure of the file.
int FileCopyOfType(const char *szSrc, const char *szDst, const QORVCOPYOPTION *pOpt, int iSrcType, int iDstType,
                   int blFileIndex)
{
    const QORVCOPYOPTION &opt = copy::OptionsOrDefault(pOpt);
    Outcome outcome = Outcome::Failed;
    bool bCopyRoute = true;
    CopyState state;
    if (iSrcType >= 0) {
        if (opt.blMove) {
            struct stat st;
            if (lstat(szDst, &st) == 0 && opt.iOverwrite == 0) {
                return 0;
            }
            bool bCrossDevice = false;
            outcome = MoveByRename(szSrc, szDst, opt, iSrcType, iDstType, blFileIndex, bCrossDevice);
            bCopyRoute = bCrossDevice;
        }
        if (bCopyRoute) {
            outcome = CopyData(szSrc, szDst, opt, iSrcType, iDstType, blFileIndex, state);
        }
    }
    if (outcome == Outcome::Failed) {
        if (opt.pfnError) {
            opt.pfnError(szSrc, QLIBCErrGet());
        }
        return -1;
    }
    if (opt.blMove && bCopyRoute && outcome == Outcome::Done && !state.cancelled &&
        !(opt.pfnCancel && opt.pfnCancel()) && unlink(szSrc) != 0) {
        QLIB_LOGERR("unlink src: [%s] error(%d)%m", szSrc, errno);
    }
    return 0;
}

} // namespace copy
