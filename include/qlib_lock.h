// Lock files and the info-file shortcuts.
//
// Processes that share a configuration file serialise their access through
// one of 28 empty files under "/tmp/lock/", locked with flock(). A caller
// names the locks it needs as a bit mask and gets all of them or none,
// waiting up to a time-out; a process counts its own holds, so a function
// holding a lock may call another that takes it again.
#pragma once

#include <cstdint>
#include <cstdio>

// One row of the process's lock table.
struct QLIBFILELOCK {
    FILE *fp;           // the lock file's open stream while held, else null
    const char *szPath; // "/tmp/lock/lock_..."
    uint32_t bit;       // the lock's bit in a lock mask (0 ends the table)
    int count;          // holds of this process (0 when free)
    int op;             // the flock operation the lock was taken with
};

#define QLIB_LOCK_DIR "/tmp/lock/"

// Lock bits, and the operation of a lock argument.
enum : uint32_t {
    QLIB_LOCK_PW = 0x10,
    QLIB_LOCK_GR = 0x20,
    QLIB_LOCK_SMB = 0x40,
    QLIB_LOCK_RC = 0x80,
    QLIB_LOCK_HOST = 0x100,
    QLIB_LOCK_EXPORTS = 0x200,
    QLIB_LOCK_NW = 0x400,
    QLIB_LOCK_QORVINFO = 0x800,
    QLIB_LOCK_APPLE = 0x1000,
    QLIB_LOCK_SNMP = 0x2000,
    QLIB_LOCK_WIN = 0x4000,
    QLIB_LOCK_TAPEBKP = 0x8000,
    QLIB_LOCK_CONNECT = 0x10000,
    QLIB_LOCK_USBIDMAP = 0x20000,
    QLIB_LOCK_DUSERUID = 0x40000,
    QLIB_LOCK_DUSERGID = 0x80000,
    QLIB_LOCK_FSTAB = 0x100000,
    QLIB_LOCK_HOTSWAP = 0x200000,
    QLIB_LOCK_SPACE = 0x400000,
    QLIB_LOCK_TTYS1 = 0x800000,
    QLIB_LOCK_SRVMGR = 0x1000000,
    QLIB_LOCK_QORVMOUNT = 0x2000000,
    QLIB_LOCK_LUNBKPTASK = 0x4000000,
    QLIB_LOCK_LUNBKP_ENV = 0x8000000,
    QLIB_LOCK_PKG = 0x10000000,
    QLIB_LOCK_FTP_CURRLOG = 0x20000000,
    QLIB_LOCK_SSHD_REFERNCE = 0x40000000,
    QLIB_LOCK_SFTP_CURRLOG = 0x80000000,

    // The flock operation in the low four bits of a lock argument.
    QLIB_LOCK_OP_MASK = 0xF,
    QLIB_LOCK_SHARED = 0x5,    // shared, not waiting
    QLIB_LOCK_EXCLUSIVE = 0x6, // exclusive, not waiting
};

// Takes every lock named by uLock (bits from 0x10 up, flock operation in
// the low four bits), all or none, retrying every 50 ms for up to timeout
// seconds (0: one attempt, -1: no limit). 0, or -1 with 0x0400.
int QLIBCFileLock(uint32_t uLock, int timeout);
// Gives back one hold of every lock named by uMask. 0, or -1 (0x0500).
int QLIBCFileUnlock(uint32_t uMask);
// Makes sure "/tmp/lock/" is a folder of root's own that no one else may
// write (a link, file or empty folder planted at its name is replaced; a
// folder of another user that holds something stops every lock: 0x0C00 and
// a log line) and that every lock file exists. 0, or -1.
int QLIBCFileLockCheckDir();
// Closes this process's lock files without unlocking them (the parent's
// locks stay in force in a forked child). 0, or -1 when a close failed.
int QLIBCFileLockCloseAll();

// Info-file shortcuts.
#define QLIB_INFO_FILE "/etc/qorvinfo.conf"
#define QLIB_DEFAULTS_INFO_FILE "/etc.defaults/qorvinfo.conf"

// Sets a key of "/etc/qorvinfo.conf" under the info lock. 0, or -1.
int QLIBCINFOSetKeyValue(const char *szKey, const char *szValue);
// The converter index of the configured code page for a kind (4: the media
// service's). 0, or -1.
int QLIBCConfCodePageGet(int kind, int *pnIndex);
// "maxdisks" of the model, 0 when it cannot be read.
int QLIBCConfMaxDisksGet();
// 1 when a key of the model's info file is "yes" (any case), else 0.
int QLIBCConfIsYes(const char *szKey);
// 1 when the model supports RAID, else 0.
int QLIBCConfSupportRaid();
