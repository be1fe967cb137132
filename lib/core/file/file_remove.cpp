// The system's remove(): a file, or an empty folder. Result and errno are
// the system's; the error record is not touched.
#include <cerrno>
#include <cstdio>

#include "qlib_file.h"

int QLIBCFileRemove(const char *szPath)
{
    if (!szPath) {
        errno = EINVAL;
        return -1;
    }
    return remove(szPath);
}
