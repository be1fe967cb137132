// Free bytes for unprivileged users on the file system holding a path.
#include <sys/vfs.h>

#include "qlib_err.h"
#include "qorv_fs.h"

uint64_t QORVFSGetFSAvailSize(const char *szPath)
{
    if (!szPath) {
        QLIB_LOGERR("bad parameter");
        return 0;
    }
    struct statfs st;
    if (statfs(szPath, &st) != 0) {
        return 0;
    }
    return static_cast<uint64_t>(st.f_bsize) * st.f_bavail;
}
