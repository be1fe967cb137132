// Gives the boot-device semaphore back. The signal carries SEM_UNDO like
// the wait, so the two cancel out in the kernel's record of this process.
#include <sys/sem.h>
#include <syslog.h>

#include <cerrno>

#include "boot_patch.h"

int QORVBootSemSignal()
{
    int semId = -1;
    if (!QORVBootSemGet(&semId)) {
        syslog(LOG_ERR, "QORVBootSemGet fail\n");
        return 0;
    }
    struct sembuf op = {0, 1, SEM_UNDO};
    if (semop(semId, &op, 1) != 0) {
        syslog(LOG_ERR, "semop fail semid %d errno %d\n", semId, errno);
        return 0;
    }
    return 1;
}
