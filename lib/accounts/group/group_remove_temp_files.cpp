// Removes what a dump left of its temporary files; goes on past a file it
// cannot remove, so the other one is still cleared.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "qlib_err.h"
#include "qorv_group.h"

int GROUPIRemoveTempFiles()
{
    int ret = 0;
    for (const char *szTmp : {QORV_GROUP_TMP_FILE, QORV_GROUP_DESC_TMP_FILE}) {
        struct stat st;
        if (lstat(szTmp, &st) != 0) {
            continue;
        }
        if (unlink(szTmp) != 0) {
            QLIB_LOGERR("Remove [%s] failed! errno=%d/%m", szTmp, errno);
            QLIB_ERR_SET(ERR_RMDIR);
            ret = -1;
        }
    }
    return ret;
}
