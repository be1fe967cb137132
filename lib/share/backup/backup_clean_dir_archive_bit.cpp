// The archive bit of a folder, cleared once its entries are backed up.
#include <dirent.h>
#include <syslog.h>

#include <cerrno>

#include "platform.h"
#include "qlib_err.h"
#include "qorv_backup.h"

// Clears only the folder's own archive bit, not the bits of its entries. The result of
// PLATFcntlSmbAttr is ignored, so the call returns 0 once the folder could be opened, even when
// the clear fails.
int QORVBackupCleanDirArchiveBit(const char *szDir)
{
    if (!szDir) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    DIR *pDir = opendir(szDir);
    if (!pDir) {
        QLIB_LOGERR("opendir() failed!! szDir=[%s], errno=[%d/%m]", szDir, errno);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // The descriptor belongs to the directory stream and is closed with it by closedir. It is used
    // only before that call.
    int fd = dirfd(pDir);
    if (fd < 0) {
        QLIB_LOGERR("Fail to get the file descriptor associated with the directory stream (%s), errno=[%d/%m]", szDir,
                    errno);
        closedir(pDir);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    PLATFcntlSmbAttr(fd, PLAT_F_CLRSMB_ARCHIVE);
    closedir(pDir);
    return 0;
}
