// The storage-manager locks: nine named locks that this system and the
// appliance's other storage programs share. Each is a System V semaphore
// set of one semaphore (1 free, 0 held) whose key is ftok() of its lock file
// under "/tmp/space/lock/" with project id 0, so every program that uses
// the same table meets the same semaphores.
//
// Take a lock with QORVSpaceLock, do the guarded work, and give it back with
// QORVSpaceUnlock and the id the take returned, on every path out. A lock
// is not re-entrant, and the kernel gives it back when its holder dies.
#pragma once

// Lock ids: single bits, never combined.
enum : int {
    SPACE_LOCK_BATCH = 1,
    SPACE_LOCK_LVM_VG = 2,
    SPACE_LOCK_ISCSI_PROGRESS = 4,
    SPACE_LOCK_ISCSI_LUN_CONF = 8,
    SPACE_LOCK_ISCSI_TRG_CONF = 16,
    SPACE_LOCK_ISCSI_MAPPING_CONF = 32,
    SPACE_LOCK_ISCSI_ACL_CONF = 64,
    SPACE_LOCK_SERVICE = 128,
    SPACE_LOCK_LUNBKPFILE_CONF = 256,
};

// The folder of the lock files.
#define SPACE_LOCK_DIR "/tmp/space/lock"

// The lock file of the first row with that id, or null.
const char *SpaceLockPathGet(int nId);
// Takes lock nId, waiting up to nTimeoutSec seconds (-1: without limit).
// The semaphore id (0 or more) to give back, or -1: 0x0D00 for an id not
// in the table, 0x2E00 when the wait ran out; other failures are logged.
int QORVSpaceLock(int nId, int nTimeoutSec);
// Gives back a lock this process holds, by the id QORVSpaceLock returned.
// A negative id, or a lock this process does not hold, sets 0x0D00 and
// changes nothing.
void QORVSpaceUnlock(int nSemId);
