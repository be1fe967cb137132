// Takes a storage-manager lock: the semaphore keyed by the lock's file,
// made on first use by whichever program comes first. The take carries
// SEM_UNDO, so the kernel gives the lock back when its holder dies.
//
// The lock file is made without truncating or following a link planted at
// its name; only its identity matters, for the key. Its folders in "/tmp"
// are made root's own and shut to everyone else first, so no other user
// can plant a lock file (and choose the key) or swap one. A set that exists
// but was never given its first value (its maker died between semget and
// SETVAL) is set free here, else every taker would wait on it for good.
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_space.h"
#include "qorv_spacelock.h"

namespace
{

union SemArg {
    int val;
    struct semid_ds *buf;
    unsigned short *array;
};

// How long a set found at 0 and never operated on may still be in its
// maker's hands before it counts as abandoned.
constexpr int kSettleTries = 10;
constexpr useconds_t kSettleStepUs = 10 * 1000;

bool NeverInitialised(int semId)
{
    struct semid_ds ds {
    };
    SemArg arg{};
    arg.buf = &ds;
    return semctl(semId, 0, IPC_STAT, arg) == 0 && ds.sem_otime == 0 && semctl(semId, 0, GETVAL) == 0;
}

void RecoverAbandonedSet(int semId, const char *szLockFile)
{
    for (int i = 0; i < kSettleTries; ++i) {
        if (!NeverInitialised(semId)) {
            return;
        }
        usleep(kSettleStepUs);
    }
    if (!NeverInitialised(semId)) {
        return;
    }
    SemArg arg{};
    arg.val = 1;
    if (semctl(semId, 0, SETVAL, arg) != 0) {
        QLIB_LOGERR("semctl fail (%s) errno = %m", szLockFile);
        return;
    }
    QLIB_LOGERR("semaphore of %s was never initialised, set free", szLockFile);
}

// The lock folder and its parent, each a folder of root's own that no one
// else may write. False (logged) when either cannot be made so.
bool MakeLockDir()
{
    if (QORVSpaceTmpFolderCreate() != 0) {
        return false;
    }
    if (QLIBCFdDirMakeOwn(SPACE_LOCK_DIR, 0755) != 0) {
        QLIB_LOGERR("Failed to mkdir : %s , errno=%m", SPACE_LOCK_DIR);
        return false;
    }
    return true;
}

} // namespace

int QORVSpaceLock(int nId, int nTimeoutSec)
{
    const char *szLockFile = SpaceLockPathGet(nId);
    if (!szLockFile) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!MakeLockDir()) {
        return -1;
    }

    FdGuard lockFile;
    if (access(szLockFile, F_OK) != 0) {
        lockFile.fd = open(szLockFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (lockFile.fd < 0 && errno != EEXIST) {
            QLIB_LOGERR("failed to fopen(%s), errno=%m", szLockFile);
            return -1;
        }
    }
    key_t key = ftok(szLockFile, 0);
    if (key == -1) {
        QLIB_LOGERR("failed to ftok(%s), errno=%m", szLockFile);
        return -1;
    }
    lockFile.Close();

    int semId = semget(key, 1, IPC_CREAT | IPC_EXCL | 0666);
    if (semId >= 0) {
        SemArg arg{};
        arg.val = 1;
        if (semctl(semId, 0, SETVAL, arg) != 0) {
            QLIB_LOGERR("semctl fail (%s) errno = %m", szLockFile);
            return -1;
        }
    } else if (errno == EEXIST) {
        semId = semget(key, 1, 0666);
        if (semId < 0) {
            QLIB_LOGERR("semget fail (%s) errno = %m", szLockFile);
            return -1;
        }
        RecoverAbandonedSet(semId, szLockFile);
    } else {
        return -1;
    }

    struct sembuf op = {0, -1, SEM_UNDO};
    if (nTimeoutSec == -1) {
        if (semop(semId, &op, 1) != 0) {
            QLIB_LOGERR("semop fail semid %X errno = %m\n", semId);
            return -1;
        }
        return semId;
    }
    struct timespec timeout = {nTimeoutSec, 0};
    if (semtimedop(semId, &op, 1, &timeout) != 0) {
        if (errno == EAGAIN) {
            QLIB_ERR_SET(ERR_TIMEOUT);
            return -1;
        }
        QLIB_LOGERR("semop fail semid %X errno = %m\n", semId);
        return -1;
    }
    return semId;
}
