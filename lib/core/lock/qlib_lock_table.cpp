// The 28 lock files and their bits, in the order in which one request
// takes them, and the give-back of one hold.
#include "qlib_lock_table.h"

#include <sys/file.h>

#include "qlib_err.h"

// Each row's bit is its own single bit, from 0x10 up to 0x80000000, so a mask can name any set of
// rows and the low four bits are never used. The all-zero last row ends every loop over the table,
// since those loops stop at a bit of 0.
QLIBFILELOCK gQlibFileLock[] = {
    {nullptr, "/tmp/lock/lock_qorvinfo", 0x800, 0, 0},
    {nullptr, "/tmp/lock/lock_pw", 0x10, 0, 0},
    {nullptr, "/tmp/lock/lock_gr", 0x20, 0, 0},
    {nullptr, "/tmp/lock/lock_rc", 0x80, 0, 0},
    {nullptr, "/tmp/lock/lock_host", 0x100, 0, 0},
    {nullptr, "/tmp/lock/lock_smb", 0x40, 0, 0},
    {nullptr, "/tmp/lock/lock_exports", 0x200, 0, 0},
    {nullptr, "/tmp/lock/lock_nw", 0x400, 0, 0},
    {nullptr, "/tmp/lock/lock_apple", 0x1000, 0, 0},
    {nullptr, "/tmp/lock/lock_snmp", 0x2000, 0, 0},
    {nullptr, "/tmp/lock/lock_win", 0x4000, 0, 0},
    {nullptr, "/tmp/lock/lock_tapebkp", 0x8000, 0, 0},
    {nullptr, "/tmp/lock/lock_connect", 0x10000, 0, 0},
    {nullptr, "/tmp/lock/lock_usbidmap", 0x20000, 0, 0},
    {nullptr, "/tmp/lock/lock_duseruid", 0x40000, 0, 0},
    {nullptr, "/tmp/lock/lock_dusergid", 0x80000, 0, 0},
    {nullptr, "/tmp/lock/lock_fstab", 0x100000, 0, 0},
    {nullptr, "/tmp/lock/lock_hotswap", 0x200000, 0, 0},
    {nullptr, "/tmp/lock/lock_space", 0x400000, 0, 0},
    {nullptr, "/tmp/lock/lock_ttys1", 0x800000, 0, 0},
    {nullptr, "/tmp/lock/lock_srvmgr", 0x1000000, 0, 0},
    {nullptr, "/tmp/lock/lock_qorvmount", 0x2000000, 0, 0},
    {nullptr, "/tmp/lock/lock_lunbkptask", 0x4000000, 0, 0},
    {nullptr, "/tmp/lock/lock_lunbkp_env", 0x8000000, 0, 0},
    {nullptr, "/tmp/lock/lock_pkg", 0x10000000, 0, 0},
    {nullptr, "/tmp/lock/lock_ftp_currlog", 0x20000000, 0, 0},
    {nullptr, "/tmp/lock/lock_sshd_refernce", 0x40000000, 0, 0},
    {nullptr, "/tmp/lock/lock_sftp_currlog", 0x80000000, 0, 0},
    {nullptr, nullptr, 0, 0, 0},
};

int QLIBILockGiveBack(QLIBFILELOCK *pRow)
{
    // A row this process does not hold is left alone and counts as success, so giving back an
    // unheld lock does no harm.
    if (!pRow->fp) {
        return 0;
    }
    // Nested holds in this process share one flock: a count of 2 drops to 1 and the file stays
    // locked.
    if (pRow->count > 1) {
        --pRow->count;
        return 0;
    }
    int ret = 0;
    if (flock(fileno(pRow->fp), LOCK_UN) != 0) {
        QLIB_ERR_SET(ERR_UNLOCK);
        ret = -1;
    }
    // The file is closed even when the unlock failed, and closing it also drops the flock.
    if (fclose(pRow->fp) != 0) {
        ret = -1;
    }
    // The row is cleared even after a failure, so it reads as unheld and the next attempt opens
    // the file again.
    pRow->fp = nullptr;
    pRow->count = 0;
    return ret;
}
