// Opens a name in a folder others can write ("/tmp") so that what the
// caller gets is root's own regular file (or the caller's): nothing planted
// there is ever written through or read.
#include <fcntl.h>

#include "qlib_fd.h"
#include "qlib_fd_internal.h"

int QLIBCFdOpenOwn(const char *szPath, int flags, mode_t mode)
{
    return qlibfd::OpenChecked(AT_FDCWD, szPath, flags, mode, false);
}
