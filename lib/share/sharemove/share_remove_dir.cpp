// Removes a share folder with its data. Only folders of the share form
// under a volume are ever handed to "rm -Rf": a path that merely begins
// with "/volume" could still name the volume itself or climb out of it.
#include <syslog.h>

#include <cstring>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_share.h"
#include "qorv_sharemove.h"
#include "qorv_sharemove_int.h"

int SHAREIRemoveDir(const char *szPath, int iType)
{
    if (!szPath || iType < 0) {
        QLIB_LOGERR("Bad arguments; type = [%d], szPath = [%s]\n", iType, szPath ? szPath : "(null)");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if ((iType & QORV_SHARE_RMDIR_KEEP) || strncmp(szPath, "/volume", 7) != 0) {
        return 1;
    }
    if (!ShareMoveIsSharePath(szPath)) {
        QLIB_LOGERR("Bad arguments; type = [%d], szPath = [%s]\n", iType, szPath);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (QORVShareCheckFolderState(szPath) != 1) {
        return 1;
    }
    if (QLIBCProcExec("/bin/rm", "-Rf", szPath) != 0) {
        QLIB_LOGERR("Failed to remove %s", szPath);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 1;
}
