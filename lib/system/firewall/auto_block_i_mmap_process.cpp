// Walks the deny list under its flock, mapping at most 4096 records at a
// time, so a list of any length is walked in bounded memory.
#include "qlib_err.h"
#include "qorv_firewall.h"
#include "qorv_firewall_int.h"

int AutoBlockIMmapProcess(const QORVAUTOBLOCKWALK *pWalk, int fdOut, void *pArg)
{
    if (!pWalk || pWalk->llSize <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        QLIB_LOGERR("Bad parameters");
        return -1;
    }
    int fd = QORVAutoBlockFileOpen(pWalk->szPath, pWalk->nOpenFlags, pWalk->nLockOp);
    if (fd < 0) {
        return -1;
    }
    int ret = AutoBlockIWalkOpen(pWalk, fd, fdOut, pArg);
    QORVAutoBlockFileClose(fd);
    return ret;
}
