// One writer or several readers per stream file, never waiting: a busy
// file is reported at once and the caller decides.
#include <fcntl.h>
#include <unistd.h>

#include "qlib_err.h"
#include "qorv_ea.h"

int QORVEASLockSet(PQORVEAS pEas, int lockType)
{
    if (!pEas || pEas->fd < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    struct flock lock = {};
    switch (lockType) {
    case QORV_EAS_RDLOCK:
        lock.l_type = F_RDLCK;
        break;
    case QORV_EAS_WRLOCK:
        lock.l_type = F_WRLCK;
        break;
    case QORV_EAS_UNLOCK:
        lock.l_type = F_UNLCK;
        break;
    default:
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    lock.l_whence = SEEK_SET;
    lock.l_pid = getpid();
    if (fcntl(pEas->fd, F_SETLK, &lock) != 0) {
        QLIB_ERR_SET(ERR_LOCK);
        return -1;
    }
    pEas->lockState = lockType;
    return 0;
}
