// The system's rename(). Result and errno are the system's; the error
// record is not touched.
#include <cerrno>
#include <cstdio>

#include "qlib_file.h"

int QLIBCFileRename(const char *szOld, const char *szNew)
{
    if (!szOld || !szNew) {
        errno = EINVAL;
        return -1;
    }
    return rename(szOld, szNew);
}
