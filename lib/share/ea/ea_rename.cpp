// Moves an entry's streams to its new name after the entry was renamed.
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>

#include "qlib_err.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"
#include "qorv_findex.h"
#include "qorv_fs.h"

namespace
{

// Each indexer is told only when pIndexOpt asks for it; the media indexer goes first.
void Notify(const char *szOld, const char *szNew, const int *pIndexOpt)
{
    if (ea::WantMediaIndex(pIndexOpt)) {
        QORVEAIndex(szNew, szOld, QORV_EA_INDEX_RENAME);
    }
    if (ea::WantFileIndex(pIndexOpt)) {
        QORVIndexFindexAdd(szNew, szOld, QORV_FINDEX_RENAME);
    }
}

} // namespace

// Companion file systems always return 0. Otherwise the return is the sum of three moves, so two
// failures give -2.
int QORVEARename(const char *szOld, const char *szNew, int iFSType, const int *pIndexOpt)
{
    if (!szOld || !szNew) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // -1 asks for detection from the new path, which must be absolute.
    if (iFSType == -1) {
        iFSType = QORVGetFSType(szNew, 0);
        if (iFSType < 0) {
            QLIB_LOGERR("Fail to detect FileSystem type. Need ABSOLUTE PATH.");
            return -1;
        }
    }
    if (ea::IsCompanionType(iFSType)) {
        char szOldAd[4096];
        char szNewAd[4096];
        struct stat stOld;
        // Nothing moves unless both companion paths fit and the old companion exists.
        if (QORVEAADPath(szOld, szOldAd, sizeof(szOldAd)) == 0 && QORVEAADPath(szNew, szNewAd, sizeof(szNewAd)) == 0 &&
            lstat(szOldAd, &stOld) == 0) {
            struct stat stNew;
            bool ok = true;
            // A different file at the new companion name is removed first. When both names are one
            // file, it is kept so that the rename does not delete it.
            if (lstat(szNewAd, &stNew) == 0 && (stNew.st_dev != stOld.st_dev || stNew.st_ino != stOld.st_ino)) {
                ok = unlink(szNewAd) == 0;
            }
            if (ok && rename(szOldAd, szNewAd) == 0) {
                // The per-entry folder follows only once the companion has moved, and its result
                // is ignored.
                EARenameStream(0, szOld, szNew, nullptr);
            }
        }
        Notify(szOld, szNew, pIndexOpt);
        return 0;
    }
    // The resource goes first, then the stream, then the old-layout folder, and each runs whatever
    // the others returned.
    int ret = EARenameStream(1, szOld, szNew, QORV_EA_RESOURCE);
    ret += EARenameStream(1, szOld, szNew, QORV_EA_STREAM);
    ret += EARenameStream(0, szOld, szNew, nullptr);
    Notify(szOld, szNew, pIndexOpt);
    EASetArchiveBit(szNew);
    return ret;
}
