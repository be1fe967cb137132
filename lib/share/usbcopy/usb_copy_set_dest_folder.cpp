// Makes a share the destination of a copy kind and tells the event daemon
// whether the attached device's data fits on it.
#include <signal.h>
#include <sys/statfs.h>
#include <syslog.h>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_usbcopy.h"
#include "qorv_usbcopy_int.h"

// Writes the share's name, or an empty value for a null share, as the folder key under an
// exclusive qorvinfo lock, then signals the daemon. An empty value sends SIGUSR2. With no attached
// device, a detect run is started instead. Once the key is written, the function returns 0
// whatever happens after.
int USBCopySetDestFolder(int iKind, const QORVSHARE *pShare)
{
    if (iKind == 0) {
        QLIB_LOGERR("Bad parameter");
        return -1;
    }
    const USBCOPYKEYS *keys = USBCopyIKeys(iKind);
    if (!keys) {
        return -1;
    }
    const char *szValue = pShare && pShare->szName ? pShare->szName : "";
    if (QLIBCFileLock(QLIB_LOCK_QORVINFO | QLIB_LOCK_EXCLUSIVE, 5) != 0) {
        QLIB_LOGERR("Failed to lock qorvinfo");
        return -1;
    }
    int ret = QLIBCFileSetKeyValue(QLIB_INFO_FILE, keys->szFolder, szValue, QLIB_INFO_FORMAT);
    // The unlock runs even after a failed write, so the lock is released before -1 is returned.
    if (QLIBCFileUnlock(QLIB_LOCK_QORVINFO) != 0 || ret < 0) {
        return -1;
    }
    if (!szValue[0]) {
        USBCopyNotifyDaemon(SIGUSR2);
        return 0;
    }
    char szDev[64] = {};
    if (USBCopyIApplyingGet(keys->szDev, szDev, sizeof(szDev)) <= 0 || !szDev[0]) {
        QLIBCProcSystem("/usr/qorv/bin/qorvusbcam --detect >/dev/null 2>&1");
        return 0;
    }
    char szDevPath[4096] = {};
    if (USBCopyIApplyingGet(keys->szPath, szDevPath, sizeof(szDevPath)) <= 0 || !szDevPath[0]) {
        return 0;
    }
    struct statfs stShare {
    };
    struct statfs stDev {
    };
    // pShare is non-null here, because szValue is non-empty only when it comes from
    // pShare->szName. If either statfs fails, no signal is sent.
    if (!pShare->szPath || statfs(pShare->szPath, &stShare) != 0 || statfs(szDevPath, &stDev) != 0) {
        return 0;
    }
    // Take a share with 1000 free blocks of 4096 bytes, which is 4,096,000 bytes. Take a device
    // with 2000 blocks, 1500 of them free, at 4096 bytes, which is 2,048,000 bytes used. The data
    // fits, so SIGUSR1 is sent. Equal sizes send SIGUSR2.
    unsigned long long ullFree = static_cast<unsigned long long>(stShare.f_bavail) * stShare.f_bsize;
    unsigned long long ullUsed = static_cast<unsigned long long>(stDev.f_blocks - stDev.f_bavail) * stDev.f_bsize;
    USBCopyNotifyDaemon(ullFree > ullUsed ? SIGUSR1 : SIGUSR2);
    return 0;
}
