// Removes a name that was planted or left where a new one must go: a file
// or link by unlink, a folder only when it is empty (what another user
// keeps in one stays theirs). Nothing is followed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_fd.h"

int QLIBCFdRemoveAt(int fdDir, const char *szName)
{
    if (!szName) {
        errno = EINVAL;
        return -1;
    }
    if (unlinkat(fdDir, szName, 0) == 0 || errno == ENOENT) {
        return 0;
    }
    if (errno == EISDIR || errno == EPERM) {
        struct stat st;
        if (fstatat(fdDir, szName, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            return unlinkat(fdDir, szName, AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : -1;
        }
    }
    return -1;
}
