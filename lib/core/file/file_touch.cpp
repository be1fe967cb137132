// Makes sure a regular file exists, creating it empty when it does not. An
// existing file is never truncated. In a folder others may write only a
// file of root's own counts: a name planted there is replaced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

int QLIBCFileTouch(const char *szPath)
{
    if (!szPath) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int fd = -1;
    qlibfile::FolderKind kind = qlibfile::FolderOf(szPath);
    if (kind == qlibfile::FolderKind::kRootOnly) {
        struct stat st;
        if (stat(szPath, &st) == 0 && S_ISREG(st.st_mode)) {
            return 0;
        }
        fd = open(szPath, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } else if (kind == qlibfile::FolderKind::kShared) {
        // A file of root's own is kept as it is, and a folder of root's own
        // is no file; anything else planted at the name goes, and the file
        // is made anew, never through a link.
        struct stat st;
        if (lstat(szPath, &st) == 0 && S_ISDIR(st.st_mode) && qlibfile::IsOwnUser(st.st_uid)) {
            errno = EISDIR;
        } else {
            fd = QLIBCFdOpenOwn(szPath, O_WRONLY | O_CREAT, 0666);
        }
    } else {
        errno = ELOOP;
    }
    if (fd < 0) {
        QLIB_LOGERR("file exist: %s, errno=%m", szPath);
        return -1;
    }
    close(fd);
    return 0;
}
