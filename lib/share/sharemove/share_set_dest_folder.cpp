// Prepares a destination folder: kept when asked and already a folder,
// otherwise made afresh. A link is never taken for the folder it points
// at, so a link planted at the path is removed, not written through.
#include <sys/stat.h>
#include <syslog.h>

#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_sharemove.h"

namespace
{
// No empty, "." or ".." component below the root.
bool PathIsPlain(const char *szPath)
{
    if (szPath[0] != '/') {
        return false;
    }
    const char *p = szPath + 1;
    while (*p) {
        const char *end = strchr(p, '/');
        size_t len = end ? static_cast<size_t>(end - p) : strlen(p);
        if ((len == 0 && end) || (len == 1 && p[0] == '.') || (len == 2 && p[0] == '.' && p[1] == '.')) {
            return false;
        }
        if (!end) {
            break;
        }
        p = end + 1;
    }
    return true;
}
} // namespace

int QORVShareSetDestFolder(const char *szPath, int blKeep, int mode)
{
    if (!szPath || !szPath[0] || !PathIsPlain(szPath) || strcmp(szPath, "/") == 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st {
    };
    if (lstat(szPath, &st) == 0) {
        if (S_ISDIR(st.st_mode) && blKeep) {
            return 0;
        }
        if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) {
            if (QLIBCProcExec("/bin/rm", "-Rf", szPath) != 0) {
                QLIB_LOGERR("Failed to rmdir : %s", szPath);
                QLIB_ERR_SET(ERR_RMDIR);
                return -1;
            }
        }
    }
    if (mkdir(szPath, static_cast<mode_t>(mode)) != 0) {
        int err = errno;
        QLIB_LOGERR("Failed to mkdir : %s , reason=%s", szPath, strerror(err));
        QLIB_ERR_SET(err == ENOSPC ? int(ERR_NO_SPACE) : int(ERR_MKDIR));
        return -1;
    }
    return 0;
}
