// Gives a storage-manager lock back. Only its holder may: the kernel names
// the last process that operated on the semaphore, and a held lock (value
// 0) was last taken by its holder. A release by anyone else would let a
// second taker in beside the holder.
#include <sys/sem.h>
#include <unistd.h>

#include "qlib_err.h"
#include "qorv_spacelock.h"

void QORVSpaceUnlock(int nSemId)
{
    if (nSemId < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return;
    }
    int nValue = semctl(nSemId, 0, GETVAL);
    int nLastPid = semctl(nSemId, 0, GETPID);
    if (nValue < 0 || nLastPid < 0) {
        QLIB_LOGERR("semop fail semid %d errno = %m\n", nSemId);
        return;
    }
    if (nValue != 0 || nLastPid != getpid()) {
        QLIB_LOGERR("semid %d is not held by this process, not released", nSemId);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return;
    }
    // SEM_UNDO here cancels the undo entry the take left.
    struct sembuf op = {0, 1, SEM_UNDO};
    if (semop(nSemId, &op, 1) != 0) {
        QLIB_LOGERR("semop fail semid %d errno = %m\n", nSemId);
    }
}
