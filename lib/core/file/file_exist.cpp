// Tells whether a path (links followed) is a regular file.
#include <sys/stat.h>

#include "qlib_file.h"

int QLIBCFileExist(const char *szPath)
{
    struct stat st;
    return szPath && stat(szPath, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}
