// Makes the folder of the space map, "/tmp/space". The map is trusted by
// the deletion of spaces and the storage-manager locks are keyed by files
// in it, so it must be root's own and shut to everyone else: a link, a
// file or an empty folder another user planted at its name is removed and
// the folder made again (mode 0755 whatever the process's file-creation
// mask, which is left as it was); another user's folder that holds
// something is refused.
#include <cerrno>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_space.h"

int QORVSpaceTmpFolderCreate()
{
    if (QLIBCFdDirMakeOwn(SPACE_TMP_DIR, 0755) != 0) {
        int err = errno;
        QLIB_LOGERR("Failed to mkdir : /tmp/space , errno=%m");
        if (err == ENOTEMPTY || err == EPERM) {
            QLIB_ERR_SET(ERR_ACCESS);
        } else {
            QLIB_ERR_SET(ERR_MKDIR);
        }
        return -1;
    }
    return 0;
}
