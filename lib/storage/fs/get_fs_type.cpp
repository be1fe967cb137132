// The type code of the file system holding a path, from its statfs magic,
// so every ext file system, ext4 included, is ext3 here. Callers that work
// relative to the working directory ask with blUseCwd.
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform.h"
#include "qlib_err.h"
#include "qorv_fs.h"
#include "qorv_fs_int.h"

int QORVGetFSType(const char *szPath, int blUseCwd)
{
    struct statfs st;
    int rc = szPath ? PLATStatfs(szPath, &st) : -1;
    if ((!szPath || (rc != 0 && errno == ENOENT)) && blUseCwd) {
        char szCwd[4097];
        rc = getcwd(szCwd, sizeof(szCwd)) ? PLATStatfs(szCwd, &st) : -1;
        if (rc != 0) {
            QLIB_LOGERR("statfs failed");
        }
    }
    if (rc != 0) {
        return -1;
    }
    return fs::TypeFromMagic(static_cast<unsigned long>(st.f_type));
}
