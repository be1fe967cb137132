// Blocks a client address: the deny list is rewritten through
// "/etc/qorvIPs.deny.tmp" without its expired records and without the
// address's old record, with the address's new record last, and renamed
// over the old list. The list's own flock is held from before the list is
// read until after the rename, so a second add (which waits for it) reads
// the new list and never shares the temporary file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_firewall.h"
#include "qorv_firewall_int.h"

namespace
{

// The list, opened and locked, once the lock was had on the file that the
// list's name still names: another add may have renamed a new list over
// the one this process waited for.
int LockList()
{
    for (int iTry = 0; iTry < QORV_AUTOBLOCK_OPEN_TRIES; ++iTry) {
        int fd = QORVAutoBlockFileOpen(QORV_AUTOBLOCK_DENY_FILE, O_RDONLY | O_CREAT, LOCK_EX | LOCK_NB);
        if (fd < 0) {
            return -1;
        }
        struct stat stOpen, stName;
        if (fstat(fd, &stOpen) == 0 && stat(QORV_AUTOBLOCK_DENY_FILE, &stName) == 0 && stOpen.st_dev == stName.st_dev &&
            stOpen.st_ino == stName.st_ino) {
            return fd;
        }
        QORVAutoBlockFileClose(fd);
    }
    QLIB_ERR_SET(ERR_LOCK);
    return -1;
}

struct ListLock {
    int fd;
    ~ListLock() { QORVAutoBlockFileClose(fd); }
};

} // namespace

int QORVAutoBlockIPAdd(const char *szIP)
{
    const uint32_t ulNow = static_cast<uint32_t>(time(nullptr));
    // The record holds 39 characters and a NUL: a longer address would be
    // stored cut and never match itself again. An address is shown and handed
    // on as one line (the event log, the notification, the services that
    // read the list): a line end in it would forge a line of its own.
    if (!szIP || strnlen(szIP, QORV_AUTOBLOCK_IP_SIZE) >= QORV_AUTOBLOCK_IP_SIZE || strpbrk(szIP, "\r\n")) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }

    ListLock list{LockList()};
    if (list.fd < 0) {
        QLIB_LOGERR("Fail to open [%s], errno=[%d/%m]", QORV_AUTOBLOCK_DENY_FILE, errno);
        return -1;
    }

    // Any temporary file standing now was left by an add that died: this
    // one holds the list's lock. It is made anew, never opened through a
    // link planted at its name.
    TempFile tmp(QORV_AUTOBLOCK_DENY_TMP_FILE, QORV_AUTOBLOCK_DENY_FILE);
    if (tmp.Create(0644) < 0 || fchmod(tmp.fd, 0644) != 0) {
        QLIB_LOGERR("Fail to open [%s], errno=[%d/%m]", QORV_AUTOBLOCK_DENY_TMP_FILE, errno);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }

    struct stat st;
    int64_t llSize = 0;
    if (fstat(list.fd, &st) != 0) {
        QLIB_LOGERR("Fail to stat [%s], errno=[%d/%m]", QORV_AUTOBLOCK_DENY_FILE, errno);
    } else {
        llSize = st.st_size;
    }

    QORVAUTOBLOCKCONF conf = {};
    if (QORVAutoBlockConfGet(&conf) != 0) {
        QLIB_LOGERR("Fail to get original auto block configuration from /etc/qorvinfo.conf, qorverr=[0x%04X]",
                    QLIBCErrGet());
        return -1;
    }

    QORVAUTOBLOCKREC rec = {};
    rec.ulTime = ulNow;
    memcpy(rec.szIP, szIP, strlen(szIP));

    bool blNew = true;
    if (llSize > 0) {
        QORVAUTOBLOCKWALK walk = {};
        walk.nProt = PROT_READ;
        walk.nMapFlags = MAP_SHARED;
        walk.nMode = QORV_AUTOBLOCK_WALK_COPY_EXCEPT;
        walk.nLockOp = LOCK_EX | LOCK_NB;
        walk.nOpenFlags = O_RDONLY;
        walk.llSize = llSize;
        walk.llStart = 0;
        walk.ulNow = ulNow;
        walk.ulExpire = static_cast<uint32_t>(conf.iExpireDays) * QORV_AUTOBLOCK_DAY_SECONDS;
        walk.szPath = QORV_AUTOBLOCK_DENY_FILE;
        // Every record is looked at once and most are copied: reading each
        // window into one buffer is cheaper than mapping it.
        int ret = AutoBlockIWalkOpen(&walk, list.fd, tmp.fd, const_cast<char *>(szIP), AutoBlockIWindows::Read);
        if (ret < 0) {
            QLIB_LOGERR("AutoBlockIMmapProcess() failed, qorverr=[0x%04X]", QLIBCErrGet());
            return -1;
        }
        blNew = ret == 1;
    }

    if (AutoBlockIWriteAll(tmp.fd, &rec, sizeof(rec)) != 0 || fsync(tmp.fd) != 0) {
        QLIB_LOGERR("Fail to write [%s], errno=[%d/%m]", QORV_AUTOBLOCK_DENY_TMP_FILE, errno);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    int fdTmp = tmp.fd;
    tmp.fd = -1;
    if (close(fdTmp) != 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (rename(QORV_AUTOBLOCK_DENY_TMP_FILE, QORV_AUTOBLOCK_DENY_FILE) != 0) {
        QLIB_LOGERR("Fail to rename [%s], errno=[%d/%m]", QORV_AUTOBLOCK_DENY_TMP_FILE, errno);
        QLIB_ERR_SET(ERR_RENAME);
        return -1;
    }
    tmp.committed = true;
    QORVAutoBlockFileClose(list.fd);
    list.fd = -1;

    if (blNew) {
        AutoBlockINotifyNew(szIP, ulNow, conf);
    }
    return 0;
}
