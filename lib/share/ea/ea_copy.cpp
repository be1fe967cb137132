// Carries an entry's streams along when the entry is copied or moved: from
// EA folder to EA folder, between "._" companions, or converted between the
// two when the entry crosses between an ext volume and a FAT or NTFS one.
// A source stream is deleted on a move only once its copy is in place.
// Every stream is taken in its folder's descriptor, never through a link
// put at an EA folder's name, and only as a regular file with one link.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "../qorv_share_names_int.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_guard.h"
#include "qorv_copy.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"
#include "qorv_findex.h"
#include "qorv_fs.h"

namespace
{

const char kFile[] = "ea_copy";

// 1 built, 0 name too long (logged), -1 other failure.
int AdPath(const char *szPath, char *szBuf)
{
    if (QORVEAADPath(szPath, szBuf, 4096) == 0) {
        return 1;
    }
    if (QLIBCErrGet() == ERR_NAME_TOO_LONG) {
        QLIB_LOG_AS(kFile, LOG_ERR, "filename too long: [%s].", szPath);
        return 0;
    }
    return -1;
}

// Removes a per-entry folder and what it holds, following no link.
bool RemoveEntryTree(const char *szDir)
{
    sharenames::Place place(szDir);
    return place.Ok() && sharenames::RemoveTreeAt(place.Dir(), place.Name()) == 0;
}

// Copies or moves one file of a per-entry folder into another, leaving it
// open to all as the folder's files are.
bool CarryEntryFile(int fdSrc, int fdDst, const char *szName, int bMove)
{
    FdGuard in(QLIBCFdOpenOneLinkAt(fdSrc, szName, O_RDONLY, 0));
    struct stat st;
    if (in.fd < 0 || fstat(in.fd, &st) != 0) {
        return false;
    }
    if (bMove && renameat(fdSrc, szName, fdDst, szName) == 0) {
        return fchmod(in.fd, 0777) == 0;
    }
    if (bMove && errno != EXDEV) {
        return false;
    }
    FdGuard out(QLIBCFdOpenOneLinkAt(fdDst, szName, O_WRONLY | O_CREAT | O_TRUNC, st.st_mode & 07777));
    if (out.fd < 0 || !ea::CopyFd(in.fd, out.fd) || fchmod(out.fd, 0777) != 0 || out.Close() != 0) {
        return false;
    }
    return !bMove || unlinkat(fdSrc, szName, 0) == 0;
}

// Where the source folder has no entry folder the copy goes on to the
// follow-ups; a failure to reach either folder, or to list the source,
// ends the whole copy there with the caller's provisional result. szLast
// gets the path that the follow-ups' EA folder clean-up needs.
bool CopyEntryFolder(const char *szSrc, const char *szDst, int bMove, int bFileIndex, int bMediaIndex,
                     std::string &szLast)
{
    char szSrcDir[4096];
    if (QORVEADirPath(0, szSrc, szSrcDir, sizeof(szSrcDir)) != 0) {
        return false;
    }
    szLast = szSrcDir;
    struct stat st;
    if (lstat(szSrcDir, &st) != 0) {
        return true;
    }
    char szDstDir[4096];
    if (EACopyPrepareDir(0, szDst, szDstDir, sizeof(szDstDir)) != 0) {
        if (bMove) {
            RemoveEntryTree(szSrcDir);
            EARemoveEADir(szSrcDir);
            if (bMediaIndex) {
                QORVEAIndex(szDst, nullptr, QORV_EA_INDEX_DEL);
            }
            if (bFileIndex) {
                QORVIndexFindexAdd(szSrc, nullptr, QORV_FINDEX_DEL);
            }
        }
        return false;
    }
    {
        sharenames::Place srcPlace(szSrcDir);
        sharenames::Place dstPlace(szDstDir);
        int fdSrc = srcPlace.Ok() ? srcPlace.OpenAsFolder() : -1;
        FdGuard dst(dstPlace.Ok() ? dstPlace.OpenAsFolder() : -1);
        DirPtr dir(fdSrc >= 0 ? fdopendir(fdSrc) : nullptr);
        if (!dir || dst.fd < 0) {
            if (fdSrc >= 0 && !dir) {
                close(fdSrc);
            }
            QLIB_LOG_AS(kFile, LOG_ERR, "Failed to opendir %s, reason = %s.", szSrcDir, strerror(errno));
            return false;
        }
        struct dirent *pEnt;
        while ((pEnt = readdir(dir.get())) != nullptr) {
            if (strcmp(pEnt->d_name, ".") == 0 || strcmp(pEnt->d_name, "..") == 0) {
                continue;
            }
            struct stat stEnt;
            if (fstatat(dirfd(dir.get()), pEnt->d_name, &stEnt, AT_SYMLINK_NOFOLLOW) != 0) {
                QLIB_LOG_AS(kFile, LOG_ERR, "failed to stat src path = %s/%s, reason=%s", szSrcDir, pEnt->d_name,
                            strerror(errno));
                continue;
            }
            if (!S_ISREG(stEnt.st_mode)) {
                continue;
            }
            if (!CarryEntryFile(dirfd(dir.get()), dst.fd, pEnt->d_name, bMove)) {
                QLIB_LOG_AS(kFile, LOG_ERR, "Failed to cp -f %s/%s. %m", szSrcDir, pEnt->d_name);
            }
        }
    }
    if (bMove && !RemoveEntryTree(szSrcDir)) {
        QLIB_LOG_AS(kFile, LOG_ERR, "Failed to rm -rf %s. %m", szSrcDir);
    }
    return true;
}

// A layout phase either ends the copy with its result (0 or -1) or lets
// it go on to the entry folder and the follow-ups.
constexpr int kGoOn = 1;

// The volume types the caller left to be looked up: the source's own, the
// destination's from the folder it is to be made in.
int ResolveTypes(const char *szSrc, const char *szDst, int &iSrcType, int &iDstType)
{
    if (iSrcType < 0) {
        iSrcType = QORVGetFSType(szSrc, 1);
        if (iSrcType < 0) {
            syslog(LOG_ERR, "%s:%d(%s) Failed to get fs type of %s.\n", kFile, __LINE__, "QORVEACopy", szSrc);
            return -1;
        }
    }
    if (iDstType < 0) {
        std::string folder = ea::ParentFolder(szDst);
        if (folder.empty()) {
            syslog(LOG_ERR, "%s:%d(%s) Failed to strrchr '/' of %s, reason=%s.\n", kFile, __LINE__, "QORVEACopy", szDst,
                   strerror(EINVAL));
            return -1;
        }
        iDstType = QORVGetFSType(folder.c_str(), 0);
        if (iDstType < 0) {
            syslog(LOG_ERR, "%s:%d(%s) Failed to get fs type of %s.\n", kFile, __LINE__, "QORVEACopy", folder.c_str());
            return -1;
        }
    }
    return 0;
}

// Both sides keep "._" companions: the companion is copied as it stands.
int CopyCompanionToCompanion(const char *szSrc, const char *szDst, int bMove)
{
    char szA[4096];
    char szB[4096];
    int a = AdPath(szSrc, szA);
    int b = a > 0 ? AdPath(szDst, szB) : a;
    if (a <= 0 || b <= 0) {
        return a < 0 || b < 0 ? -1 : 0;
    }
    struct stat st;
    if (lstat(szA, &st) == 0) {
        if (!ea::CopyPlainFile(szA, szB)) {
            syslog(LOG_ERR, "%s:%d(%s) Failed to cp -f %s.\n", kFile, __LINE__, "QORVEACopy", szA);
            return -1;
        }
        if (bMove && !ea::RemoveStream(szA)) {
            QLIB_ERR_SET(ERR_EXEC);
        }
    }
    return kGoOn;
}

// Onto an ext volume: the companion is unpacked into the destination's
// resource stream.
int CopyCompanionToFolder(const char *szSrc, const char *szDst, int bMove)
{
    char szA[4096];
    int a = AdPath(szSrc, szA);
    if (a <= 0) {
        return a;
    }
    char szB[4096];
    if (EACopyPrepareDir(1, szDst, szB, sizeof(szB)) != 0 ||
        EAPath(1, szDst, QORV_EA_RESOURCE, szB, sizeof(szB)) != 0) {
        if (QLIBCErrGet() == ERR_NAME_TOO_LONG) {
            QLIB_LOG_AS(kFile, LOG_ERR, "filename too long: [%s].", szSrc);
            return 0;
        }
        QLIB_LOG_AS(kFile, LOG_ERR, "Fail to generate path.[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    int rc = EACopyAdoubleV2(szA, szB, QORV_AD_IMPORT);
    if (rc < 0) {
        QLIB_LOG_AS(kFile, LOG_ERR, "Failed to copy %s to %s, reason = %d.\n", szA, szB, rc);
        return -1;
    }
    if (bMove) {
        ea::RemoveStream(szA);
    }
    return kGoOn;
}

// Onto a FAT or NTFS volume: the resource stream is packed into a "._"
// companion whose name has the FAT reserved characters replaced. szLast
// gets the source's resource stream for the follow-ups' clean-up.
int CopyFolderToCompanion(const char *szSrc, const char *szDst, int bMove, int bKeepEADir, std::string &szLast)
{
    int up = QORVEAUpgrade(szSrc, QORV_EA_RESOURCE);
    if (up == -1) {
        QLIB_LOG_AS(kFile, LOG_ERR, "Fail to upgrade %s. QorvErr=[0x%04X %s:%d]", szSrc, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    if (up == 2) {
        return 0;
    }
    char szA[4096];
    if (EAPath(1, szSrc, QORV_EA_RESOURCE, szA, sizeof(szA)) != 0) {
        QLIB_LOG_AS(kFile, LOG_ERR, "Fail to generate path of %s.", szSrc);
        return -1;
    }
    char szB[4096];
    int b = AdPath(szDst, szB);
    if (b <= 0) {
        if (b < 0) {
            QLIB_LOG_AS(kFile, LOG_ERR, "Fail to generate path of %s.", szDst);
        }
        return b;
    }
    char szFat[4096];
    if (QORVCopyStrReplaceFATReservedChar(szB, szFat, sizeof(szFat)) != 0) {
        return -1;
    }
    int rc = EACopyAdoubleV2(szA, szFat, QORV_AD_EXPORT);
    if (rc < 0) {
        QLIB_LOG_AS(kFile, LOG_ERR, "Failed to copy %s to %s, reason = %d.", szA, szFat, rc);
        return -1;
    }
    if (bMove) {
        // A FAT or NTFS volume has no place for the named attributes:
        // moving there drops them, as the Mac clients themselves do.
        char szStream[4096];
        if (QORVEAUpgrade(szSrc, QORV_EA_STREAM) != -1 &&
            EAPath(1, szSrc, QORV_EA_STREAM, szStream, sizeof(szStream)) == 0) {
            ea::RemoveStream(szStream);
        }
        if (!bKeepEADir) {
            char szEntry[4096];
            struct stat st;
            if (QORVEADirPath(0, szSrc, szEntry, sizeof(szEntry)) == 0 && lstat(szEntry, &st) == 0 &&
                !RemoveEntryTree(szEntry)) {
                QLIB_LOG_AS(kFile, LOG_ERR, "Failed to rm -rf %s. %m", szEntry);
            }
        }
        ea::RemoveStream(szA);
    }
    szLast = szA;
    return kGoOn;
}

// Both sides on ext volumes: each stream file is copied across. The
// result is the named-attribute stream's upgrade result, which the copy
// returns if it ends at the entry folder.
int CopyFolderToFolder(const char *szSrc, const char *szDst, int bMove)
{
    int ret = -1;
    for (const char *szStream : {QORV_EA_RESOURCE, QORV_EA_STREAM}) {
        int up = QORVEAUpgrade(szSrc, szStream);
        if (strcmp(szStream, QORV_EA_STREAM) == 0) {
            ret = up;
        }
        if (up != 0 && up != 1) {
            continue;
        }
        char szA[4096];
        char szB[4096];
        if (EAPath(1, szSrc, szStream, szA, sizeof(szA)) != 0 || EACopyPrepareDir(1, szDst, szB, sizeof(szB)) != 0 ||
            EAPath(1, szDst, szStream, szB, sizeof(szB)) != 0) {
            continue;
        }
        if (!ea::CopyPlainFile(szA, szB)) {
            QLIB_LOG_AS(kFile, LOG_ERR, "Failed to cp -f %s.", szA);
            continue;
        }
        if (bMove) {
            ea::RemoveStream(szA);
        }
    }
    return ret;
}

// Once the streams are across: the moved source's EA folder goes, the
// media and file indexes learn of the new entry, and the destination is
// marked for the next backup.
void FollowUps(const char *szSrc, const char *szDst, int bMove, int bFileIndex, int bMediaIndex,
               const std::string &szLast)
{
    if (bMove && !szLast.empty()) {
        EARemoveEADir(szLast.c_str());
    }
    if (bMove) {
        if (bMediaIndex) {
            QORVEAIndex(szDst, szSrc, QORV_EA_INDEX_RENAME);
        }
        if (bFileIndex) {
            QORVIndexFindexAdd(szSrc, nullptr, QORV_FINDEX_REMOVE);
            QORVIndexFindexAdd(szDst, nullptr, QORV_FINDEX_ADD);
        }
    } else {
        if (bMediaIndex) {
            QORVEAIndex(szDst, nullptr, ea::IsFolder(szDst) ? QORV_EA_INDEX_ADD_DIR : QORV_EA_INDEX_ADD);
        }
        if (bFileIndex) {
            QORVIndexFindexAdd(szDst, nullptr, QORV_FINDEX_ADD);
        }
    }
    EASetArchiveBit(szDst);
}

} // namespace

int QORVEACopy(const char *szSrc, const char *szDst, int bMove, int bKeepEADir, int iSrcType, int iDstType,
               int bFileIndex, int bMediaIndex)
{
    if (!szSrc || !szDst) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (ResolveTypes(szSrc, szDst, iSrcType, iDstType) != 0) {
        return -1;
    }
    bool srcAd = ea::IsCompanionType(iSrcType);
    bool dstAd = ea::IsCompanionType(iDstType);
    std::string szLast;
    int ret = -1;
    if (srcAd || dstAd) {
        int rc = srcAd && dstAd ? CopyCompanionToCompanion(szSrc, szDst, bMove)
                 : srcAd        ? CopyCompanionToFolder(szSrc, szDst, bMove)
                                : CopyFolderToCompanion(szSrc, szDst, bMove, bKeepEADir, szLast);
        if (rc != kGoOn) {
            return rc;
        }
    } else {
        ret = CopyFolderToFolder(szSrc, szDst, bMove);
    }
    // The entry folder of the older layout travels with an ext to ext copy,
    // and with any other when the caller asks to keep it.
    if ((!srcAd && !dstAd) || bKeepEADir) {
        if (!CopyEntryFolder(szSrc, szDst, bMove, bFileIndex, bMediaIndex, szLast)) {
            return ret;
        }
    }
    FollowUps(szSrc, szDst, bMove, bFileIndex, bMediaIndex, szLast);
    return 0;
}
