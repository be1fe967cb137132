// Tells whether an absolute path (links followed) is a directory. The root
// itself is refused: no caller means it.
#include <sys/stat.h>

#include <cstring>

#include "qlib_err.h"
#include "qlib_file.h"

int QLIBCFileCheckDir(const char *szPath)
{
    if (!szPath || strlen(szPath) < 2 || szPath[0] != '/') {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        QLIB_LOGERR("Parameters error. [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return 0;
    }
    struct stat st;
    return stat(szPath, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}
