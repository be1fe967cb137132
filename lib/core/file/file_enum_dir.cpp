// Lists the entries of a folder of the asked kinds (folders, regular
// files; links count as what they point to) whose names match a pattern.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_guard.h"

// Pushes onto the caller's list the name of each folder entry except "." and "..". It keeps only
// folders or regular files, as the flags ask, judging links by their target through stat. With a
// pattern, it keeps only names that QLIBCFileLineMatch accepts under the same flags. The result is
// the list's item count after pushing, so items already in the list are counted too.
int QLIBCFileEnumDir(const char *szDir, const char *szPattern, PQLIBSZLIST *ppsl, int flags)
{
    if (!szDir || !ppsl || !*ppsl || flags < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    DirPtr dir(opendir(szDir));
    if (!dir) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // With neither kind bit set, both folders and files are listed.
    if (!(flags & (QLIB_DIR_FOLDERS | QLIB_DIR_FILES))) {
        flags |= QLIB_DIR_FOLDERS | QLIB_DIR_FILES;
    }
    while (dirent *pEntry = readdir(dir.get())) {
        const char *szName = pEntry->d_name;
        if (szName[0] == '.' && (szName[1] == '\0' || (szName[1] == '.' && szName[2] == '\0'))) {
            continue;
        }
        char szPath[4096];
        int cb = snprintf(szPath, sizeof(szPath), "%s/%s", szDir, szName);
        struct stat st;
        // An entry whose joined path does not fit in 4096 bytes, or cannot be stat'ed, is skipped
        // without an error.
        if (cb < 0 || static_cast<size_t>(cb) >= sizeof(szPath) || stat(szPath, &st) != 0) {
            continue;
        }
        bool bWanted =
            (S_ISDIR(st.st_mode) && (flags & QLIB_DIR_FOLDERS)) || (S_ISREG(st.st_mode) && (flags & QLIB_DIR_FILES));
        if (!bWanted || (szPattern && !QLIBCFileLineMatch(szName, szPattern, flags))) {
            continue;
        }
        // A failed push returns -1, and the names pushed before it stay in the list.
        if (QLIBCSzListPush(ppsl, szName) < 0) {
            return -1;
        }
    }
    return static_cast<int>((*ppsl)->nItem);
}
