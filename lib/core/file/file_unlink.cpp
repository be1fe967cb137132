// The system's unlink(). Result and errno are the system's; the error
// record is not touched.
#include <unistd.h>

#include <cerrno>

#include "qlib_file.h"

int QLIBCFileUnlink(const char *szPath)
{
    if (!szPath) {
        errno = EINVAL;
        return -1;
    }
    return unlink(szPath);
}
