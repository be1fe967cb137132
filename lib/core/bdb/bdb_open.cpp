// Opens or creates a btree database file. The files live in "/tmp", where
// any user may have put something at the name before root comes, and
// Berkeley DB opens by path and follows links: the name is taken in hand
// first (a file of root's own with one link, or, when the caller may
// create, made anew in place of whatever stood there), and the handle is
// kept only when Berkeley DB ended up on that very file. A file of another
// format is removed, so that the caller's next open with O_CREAT builds it
// anew; the files hold scrambled passwords, so as root the mode is
// narrowed to owner only (also on files that older releases left readable
// by all) before any record is written.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "qlib_bdb.h"
#include "qlib_err.h"
#include "qlib_fd.h"

namespace
{

// Sets the error record of an open that failed with errno err.
void SetOpenError(int err)
{
    switch (err) {
    case ENOENT:
        QLIB_ERR_SET(ERR_NOT_EXIST);
        break;
    case EACCES:
        QLIB_ERR_SET(ERR_ACCESS);
        break;
    case ENOSPC:
        QLIB_ERR_SET(ERR_NO_SPACE);
        break;
    default:
        QLIB_ERR_SET(ERR_OPEN);
        errno = err;
        QLIB_LOG(LOG_NOTICE, "errno=%d/%m, dbopen failed.", err);
        break;
    }
}

// The descriptor of the file at the name when it is a regular file of this
// process's user (root) with one link; with O_CREAT anything else there is
// removed and an empty file made exclusively in its place. -1 with errno
// otherwise; what is refused is logged with its name.
int HoldName(const char *szPath, int flags)
{
    int fd = QLIBCFdOpenOwn(szPath, (flags & O_CREAT) ? O_RDWR | O_CREAT : O_RDONLY, QLIB_BDB_FILE_MODE);
    if (fd < 0 && (errno == ELOOP || errno == EPERM || errno == EMLINK || errno == ENOTEMPTY)) {
        int err = errno;
        QLIB_LOGERR("[%s] is not a database file of this user's (errno=%d/%m), refused.", szPath, err);
        errno = err;
    }
    return fd;
}

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

PQLIBBDB QLIBCBdbOpen(const char *szPath, int flags, int blDup)
{
    if (!szPath || !*szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    PQLIBBDB pDb = static_cast<PQLIBBDB>(calloc(1, sizeof(QLIBBDB)));
    if (!pDb) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }

    FdGuard held(HoldName(szPath, flags));
    struct stat stHeld;
    if (held.fd < 0 || fstat(held.fd, &stHeld) != 0) {
        SetOpenError(errno);
        free(pDb);
        return nullptr;
    }
    if (geteuid() == 0 && (stHeld.st_mode & 07777) != QLIB_BDB_FILE_MODE && fchmod(held.fd, QLIB_BDB_FILE_MODE) != 0) {
        QLIB_LOGERR("errno=%d/%m, chmod failed.", errno);
    }
    // An empty file opened to create (the one just made, or one a crash
    // left) becomes a database in place: nothing is lost by truncating it,
    // and Berkeley DB then writes it without first complaining on standard
    // error that it holds no header.
    int dbFlags = (flags & O_CREAT) && stHeld.st_size == 0 ? flags | O_TRUNC : flags;

    BTREEINFO info;
    memset(&info, 0, sizeof(info));
    info.flags = R_DUP;
    pDb->pDb = dbopen(szPath, dbFlags, QLIB_BDB_FILE_MODE, DB_BTREE, blDup == 1 ? &info : nullptr);
    if (!pDb->pDb) {
        int err = errno;
        if (err == EINVAL) {
            QLIB_ERR_SET(ERR_DB_FORMAT);
            // Only the file looked at above goes, never what took its name.
            struct stat stName;
            if (lstat(szPath, &stName) == 0 && SameFile(stName, stHeld)) {
                unlink(szPath);
            }
            QLIB_LOGERR("[%s] format error, remove it.", szPath);
        } else {
            SetOpenError(err);
        }
        free(pDb);
        return nullptr;
    }

    // Berkeley DB opened the path anew: its descriptor must be the file
    // that was checked.
    int fd = pDb->pDb->fd(pDb->pDb);
    struct stat stOpen;
    if (fd < 0 || fstat(fd, &stOpen) != 0 || !SameFile(stOpen, stHeld)) {
        QLIB_LOGERR("[%s] was replaced while it was opened, refused.", szPath);
        pDb->pDb->close(pDb->pDb);
        QLIB_ERR_SET(ERR_OPEN);
        free(pDb);
        return nullptr;
    }
    pDb->cursorMode = QLIB_BDB_CURSOR_NEXT;
    return pDb;
}
