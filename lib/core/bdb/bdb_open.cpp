// Opens or creates a btree database file. A file of another format is
// removed, so that the caller's next open with O_CREAT builds it anew; the
// files hold scrambled passwords, so as root the mode is narrowed to owner
// only (also on files that older releases left readable by all).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "qlib_bdb.h"
#include "qlib_err.h"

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

    BTREEINFO info;
    memset(&info, 0, sizeof(info));
    info.flags = R_DUP;
    pDb->pDb = dbopen(szPath, flags, QLIB_BDB_FILE_MODE, DB_BTREE, blDup == 1 ? &info : nullptr);
    if (!pDb->pDb) {
        int err = errno;
        switch (err) {
        case ENOENT:
            QLIB_ERR_SET(ERR_NOT_EXIST);
            break;
        case EACCES:
            QLIB_ERR_SET(ERR_ACCESS);
            break;
        case EINVAL:
            QLIB_ERR_SET(ERR_DB_FORMAT);
            unlink(szPath);
            QLIB_LOGERR("[%s] format error, remove it.", szPath);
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
        free(pDb);
        return nullptr;
    }

    // Through the descriptor, not the path: the files live in "/tmp".
    if (geteuid() == 0) {
        int fd = pDb->pDb->fd(pDb->pDb);
        if (fd < 0 || fchmod(fd, QLIB_BDB_FILE_MODE) != 0) {
            QLIB_LOGERR("errno=%d/%m, chmod failed.", errno);
        }
    }
    pDb->cursorMode = QLIB_BDB_CURSOR_NEXT;
    return pDb;
}
