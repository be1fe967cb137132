// Makes sure the lock folder and every lock file exist, so that a lock can
// always be taken. The folder lives in "/tmp", where any local user may
// have put a link, a file or a folder of its own at its name first: only a
// folder of root's own that no one else may write is used, so no lock file
// is ever made where another user could remove, replace or hold it. A lock
// file is created without following a link planted in its place.
// Processes taking their first lock at once race to make the folder: one
// made by another meanwhile is as good as one made here.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_lock_table.h"

int QLIBCFileLockCheckDir()
{
    // Made 0700 and only then opened to 0755, so no one else can put a
    // name in it before it is complete.
    std::string dir(QLIB_LOCK_DIR);
    dir.pop_back();
    if (QLIBCFdDirMakeOwn(dir.c_str(), 0755) != 0) {
        QLIB_LOGERR("the lock folder %s cannot be made a folder of root's own, errno=%m", dir.c_str());
        QLIB_ERR_SET(ERR_LOCK_FOLDER);
        return -1;
    }
    for (QLIBFILELOCK *pRow = gQlibFileLock; pRow->bit; ++pRow) {
        struct stat st;
        if (lstat(pRow->szPath, &st) == 0 && S_ISREG(st.st_mode)) {
            continue;
        }
        FdGuard fd(open(pRow->szPath, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
        if (fd.fd < 0 || fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
    }
    return 0;
}
