// Removes the streams of an entry that is being deleted, and tells the
// indexers. The entry itself is the caller's to delete.
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "qlib_err.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"
#include "qorv_findex.h"
#include "qorv_fs.h"

// Returns 0 or -1. The index notices and archive bit are sent whatever the stream removal gave.
int QORVEARemove(const char *szPath, int iFSType, const int *pIndexOpt)
{
    if (!szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // -1 asks for detection from the parent folder. For a bare name, "." is used when the entry is
    // found from here; only otherwise is the absolute working folder asked for.
    if (iFSType == -1) {
        std::string folder = ea::ParentFolder(szPath);
        struct stat st;
        if (folder.empty()) {
            char szCwd[4096] = ".";
            if (lstat(szPath, &st) != 0 && !getcwd(szCwd, sizeof(szCwd))) {
                QLIB_LOGERR("Fail to getcwd. %m");
                return -1;
            }
            folder = szCwd;
        }
        iFSType = QORVGetFSType(folder.c_str(), 0);
        if (iFSType < 0) {
            QLIB_ERR_SET(ERR_EXEC);
            return -1;
        }
    }
    int ret = 0;
    // Companion file systems keep the entry's streams in the file QORVEAADPath names. Once it is
    // gone or missing, the per-entry folder is removed and that result is ignored.
    if (ea::IsCompanionType(iFSType)) {
        char szAd[4096];
        if (QORVEAADPath(szPath, szAd, sizeof(szAd)) == 0) {
            if (unlink(szAd) != 0 && errno != ENOENT) {
                QLIB_ERR_SET(ERR_RMDIR);
                ret = -1;
            } else {
                EARemoveStreams(0, szPath);
            }
        } else if (QLIBCErrGet() != ERR_NAME_TOO_LONG) {
            ret = -1;
        }
    } else {
        // Both layouts are tried even when the first fails.
        int r0 = EARemoveStreams(0, szPath);
        int r1 = EARemoveStreams(1, szPath);
        ret = r0 != 0 || r1 != 0 ? -1 : 0;
    }
    if (ea::WantMediaIndex(pIndexOpt)) {
        QORVEAIndex(szPath, nullptr, QORV_EA_INDEX_DEL_DIR);
    }
    if (ea::WantFileIndex(pIndexOpt)) {
        QORVIndexFindexAdd(szPath, nullptr, QORV_FINDEX_REMOVE);
    }
    if (!ea::IsCompanionType(iFSType)) {
        EASetArchiveBit(szPath);
    }
    return ret;
}
