// Makes sure the lock folder and every lock file exist, so that a lock can
// always be taken. A lock file is created without following a link planted
// in its place, so no other file is ever created through one. Processes
// taking their first lock at once race to make the folder: one made by
// another meanwhile is as good as one made here.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_err.h"
#include "qlib_lock_table.h"

int QLIBCFileLockCheckDir()
{
    struct stat st;
    if (stat(QLIB_LOCK_DIR, &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (mkdir(QLIB_LOCK_DIR, 0700) == 0) {
            if (chmod(QLIB_LOCK_DIR, 0755) != 0) {
                QLIB_ERR_SET(ERR_LOCK_FOLDER);
                return -1;
            }
        } else if (errno != EEXIST || stat(QLIB_LOCK_DIR, &st) != 0 || !S_ISDIR(st.st_mode)) {
            QLIB_ERR_SET(ERR_LOCK_FOLDER);
            return -1;
        }
    }
    for (QLIBFILELOCK *pRow = gQlibFileLock; pRow->bit; ++pRow) {
        if (lstat(pRow->szPath, &st) == 0 && S_ISREG(st.st_mode)) {
            continue;
        }
        int fd = open(pRow->szPath, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        close(fd);
    }
    return 0;
}
