// The music server package carries its own copies of the database
// server's message files; the package must use the system's, so each copy
// is replaced by a link to the system's file. A copy that is a link
// already, or missing, stays as it is.
#include <unistd.h>

#include <cerrno>

#include "migrations.h"
#include "qlib_err.h"

namespace
{

struct MessageFile {
    const char *szName;
    const char *szPackageFile;
    const char *szSystemFile;
};

const MessageFile kFiles[] = {
    {"errmsg.sys", "/var/packages/SqueezeCenter/target/MySQL/errmsg.sys",
     "/usr/qorv/mysql/share/mysql/english/errmsg.sys"},
    {"errmsg.txt", "/var/packages/SqueezeCenter/target/MySQL/errmsg.txt", "/usr/qorv/mysql/share/mysql/errmsg.txt"},
};

} // namespace

int UpdateSqueezeCenter()
{
    int ret = 0;
    for (const MessageFile &file : kFiles) {
        char szTarget[8];
        if (readlink(file.szPackageFile, szTarget, sizeof(szTarget)) >= 0 || errno != EINVAL) {
            continue;
        }
        if (unlink(file.szPackageFile) != 0) {
            QLIB_LOGERR("Failed to remove %s in Squeeze Center.", file.szName);
            ret = -1;
            continue;
        }
        if (symlink(file.szSystemFile, file.szPackageFile) != 0) {
            QLIB_LOGERR("Failed to link %s in Squeeze Center from system.", file.szName);
            ret = -1;
        }
    }
    QLIB_LOGERR("%s, err: %d", "UpdateSqueezeCenter", ret);
    return ret;
}
