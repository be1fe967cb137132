// What the firewall family shares: the record tests of the deny list, the
// walk over a list already open and locked, and a write that finishes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "qlib_lock.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qorv_firewall.h"

// True when the record holds the address, compared within its 40 bytes
// whether or not they end with a NUL.
bool AutoBlockIRecHasAddress(const QORVAUTOBLOCKREC *pRec, const char *szIP);
// True when the record is in use and not expired: its time and address are
// set, and either nothing expires or now is before its time plus the
// window (unsigned 32-bit arithmetic, as every release has computed it).
bool AutoBlockIRecIsLive(const QORVAUTOBLOCKREC *pRec, uint32_t ulNow, uint32_t ulExpire);
// Writes all of the bytes, again after short writes. 0, or -1 (0x0B00).
int AutoBlockIWriteAll(int fd, const void *pData, size_t cb);
// How a walk gets each window of the list: mapped, or read into one
// window-sized buffer. Reading is for walks that change nothing in place and
// touch every record once: setting up and tearing down the page tables of a
// mapping costs more than the copy a read makes.
enum class AutoBlockIWindows { Map, Read };
// The walk over a list already open: checks the mode's argument, then takes
// the list window by window as fstat gives its size now. The caller owns
// and closes the descriptor. The walk's result.
int AutoBlockIWalkOpen(const QORVAUTOBLOCKWALK *pWalk, int fd, int fdOut, void *pArg,
                       AutoBlockIWindows windows = AutoBlockIWindows::Map);

// Holds locks of "/tmp/lock/" taken with QLIBCFileLock until it ends.
struct FirewallIFileLock {
    uint32_t uMask;
    bool held;
    FirewallIFileLock(uint32_t uLock, int timeout) : uMask(uLock & ~0xFu), held(QLIBCFileLock(uLock, timeout) == 0) {}
    ~FirewallIFileLock()
    {
        if (held) {
            QLIBCFileUnlock(uMask);
        }
    }
    FirewallIFileLock(const FirewallIFileLock &) = delete;
    FirewallIFileLock &operator=(const FirewallIFileLock &) = delete;
};

// Tells of a newly blocked address: the event log's record and the
// notification "AutoBlockAdd". Its failures never fail the add.
void AutoBlockINotifyNew(const char *szIP, uint32_t ulNow, const QORVAUTOBLOCKCONF &conf);
