// Moves one stream (mode 1) or the per-entry folder (mode 0) of an entry to
// the entry's new name, making the EA folder there when needed. Both names
// are taken in their folders' descriptors, never through a link put at an
// EA folder's name.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qlib_err.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"

int EARenameStream(int mode, const char *szOld, const char *szNew, const char *szStream)
{
    if (!szOld || !szNew || (mode != 0 && mode != 1) || (mode == 1 && !szStream)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szOldPath[4096];
    char szNewPath[4096];
    if (mode == 1) {
        int up = QORVEAUpgrade(szOld, szStream);
        if (up == 2) {
            return 0;
        }
        if (up == -1) {
            return -1;
        }
        if (EAPath(1, szOld, szStream, szOldPath, sizeof(szOldPath)) != 0 ||
            EAPath(1, szNew, szStream, szNewPath, sizeof(szNewPath)) != 0) {
            return -1;
        }
    } else {
        if (QORVEADirPath(0, szOld, szOldPath, sizeof(szOldPath)) != 0 ||
            QORVEADirPath(0, szNew, szNewPath, sizeof(szNewPath)) != 0) {
            return -1;
        }
        struct stat st;
        if (lstat(szOldPath, &st) != 0) {
            return 0;
        }
    }
    struct stat stNew;
    struct stat stOld;
    bool same = false;
    if (mode == 0 && lstat(szNewPath, &stNew) == 0) {
        same = lstat(szOldPath, &stOld) == 0 && stOld.st_dev == stNew.st_dev && stOld.st_ino == stNew.st_ino;
        if (!same && EARemoveStreams(0, szNew) != 0) {
            return -1;
        }
    }
    if (!same) {
        std::string folder = ea::ParentFolder(szNewPath);
        if (QORVEAMkdir(0, folder.data()) != 0) {
            return -1;
        }
    }
    if (!ea::MoveStream(szOldPath, szNewPath)) {
        QLIB_ERR_SET(ERR_RENAME);
        return -1;
    }
    EARemoveEADir(szOldPath);
    return 0;
}
