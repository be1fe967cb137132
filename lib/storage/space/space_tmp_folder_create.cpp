// Makes the folder of the space map, "/tmp/space". The map is trusted by
// the deletion of spaces, so a folder anyone else owns, or a link in its
// place, is refused rather than written into. The process's file-creation
// mask is left as it was.
#include <sys/stat.h>

#include <cerrno>

#include "qlib_err.h"
#include "qorv_space.h"

int QORVSpaceTmpFolderCreate()
{
    mode_t maskOld = umask(0);
    int ret = mkdir(SPACE_TMP_DIR, 0755);
    int nErr = errno;
    umask(maskOld);
    if (ret != 0 && nErr != EEXIST) {
        errno = nErr;
        QLIB_LOGERR("Failed to mkdir : /tmp/space , errno=%m");
        QLIB_ERR_SET(ERR_MKDIR);
        return -1;
    }
    struct stat st;
    if (lstat(SPACE_TMP_DIR, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0) {
        QLIB_LOGERR("Refused /tmp/space: not a folder owned by root");
        QLIB_ERR_SET(ERR_ACCESS);
        return -1;
    }
    return 0;
}
