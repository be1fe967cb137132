// Deletes the configuration file of a management tool this release no
// longer has. Runs on every start: a file already gone is success.
#include <unistd.h>

#include <cerrno>

#include "migrations.h"
#include "qlib_err.h"

int UpdateUnlinkManUtil()
{
    const char *szPath = "/usr/qorv/etc/manutil.conf";
    int ret = 0;
    if (unlink(szPath) != 0 && errno != ENOENT) {
        QLIB_LOGERR("Failed to update [%s], errno=%m", szPath);
        ret = -1;
    }
    QLIB_LOGERR("%s, err: %d", "UpdateUnlinkManUtil", ret);
    return ret;
}
