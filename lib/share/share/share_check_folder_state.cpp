// Whether a path is an existing folder. Callers that create or move share
// folders tell "missing" (0) from "cannot be examined" (-1), so a folder
// behind a failing disk is never taken for one to create.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qorv_share.h"

int QORVShareCheckFolderState(const char *szPath)
{
    if (!szPath || strlen(szPath) <= 1 || szPath[0] != '/') {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (stat(szPath, &st) != 0) {
        return errno == ENOENT ? 0 : -1;
    }
    return S_ISDIR(st.st_mode) ? 1 : 0;
}
