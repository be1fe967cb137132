// The boot-device semaphore every program of the unit shares: a set of one,
// made with the value 1 by whoever comes first. Only root may use it.
#include <sys/ipc.h>
#include <sys/sem.h>

#include <cerrno>

#include "boot_patch.h"

namespace
{

union SemArg {
    int val;
    struct semid_ds *buf;
    unsigned short *array;
};

} // namespace

int QORVBootSemGet(int *pSemId)
{
    int semId = semget(BOOT_SEM_KEY, 1, IPC_CREAT | IPC_EXCL | 0600);
    if (semId >= 0) {
        SemArg arg{};
        arg.val = 1;
        if (semctl(semId, 0, SETVAL, arg) != 0) {
            // A set left at 0 would hold every program off for good.
            semctl(semId, 0, IPC_RMID);
            return 0;
        }
    } else if (errno == EEXIST) {
        semId = semget(BOOT_SEM_KEY, 1, 0600);
        if (semId < 0) {
            return 0;
        }
    } else {
        return 0;
    }
    if (pSemId) {
        *pSemId = semId;
    }
    return 1;
}
