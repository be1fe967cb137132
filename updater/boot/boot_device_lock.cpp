// Takes the boot device for an installation and mounts it at
// "/tmp/bootmnt", or unmounts it and gives it up.
//
// Taking waits on the unit's boot-device semaphore without a time limit
// and raises the kernel's install flag; the device is mounted only when
// both are held, since another program may be writing it otherwise. The
// wait carries SEM_UNDO, so a process that dies never leaves the device
// taken. The mount point is root's alone (whatever was planted at its name
// is replaced); a mount of the device there that a run cut off left behind
// is undone before the device is mounted again.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>

#include "boot_internal.h"
#include "boot_patch.h"
#include "platform.h"
#include "qlib_fd.h"
#include "qorv_sysfacts.h"

namespace
{

bool WaitSemaphore()
{
    int semId = -1;
    if (!QORVBootSemGet(&semId)) {
        syslog(LOG_ERR, "QORVBootSemGet fail\n");
        return false;
    }
    struct sembuf op = {0, -1, SEM_UNDO};
    int ret;
    do {
        ret = semop(semId, &op, 1);
    } while (ret != 0 && errno == EINTR);
    if (ret != 0) {
        syslog(LOG_ERR, "semop fail semid %d errno %d\n", semId, errno);
        return false;
    }
    return true;
}

// "/tmp/bootmnt" as a folder of root's that only root can enter. In a
// folder everyone may write to, a name planted in advance (a link, a file,
// another user's empty folder) would decide where the boot device lands or
// keep it from being mounted: it is replaced. A folder with a file system
// mounted on it shows that file system's root, which is not ours to change
// and is taken as it is.
bool PrepareMountPoint()
{
    struct stat st, stParent;
    if (lstat(SZD_BOOT_MOUNT, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        stat("/tmp", &stParent) == 0 && stParent.st_dev != st.st_dev) {
        return true;
    }
    if (QLIBCFdDirMakeOwn(SZD_BOOT_MOUNT, 0700) != 0) {
        return false;
    }
    // Shut to others' reading and searching as well, not only their writes.
    FdGuard fd(open(SZD_BOOT_MOUNT, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return fd.fd >= 0 && fstat(fd.fd, &st) == 0 && ((st.st_mode & 077) == 0 || fchmod(fd.fd, 0700) == 0);
}

// The device mounted at our own mount point while we hold the semaphore was
// left so by a run that is gone: a live one holds the semaphore from its
// mount to its unmount, and the semaphore's undo gave it back when that run
// died. Left mounted, it would keep every later run from the device. A
// mount something still uses (a file open on it, a folder in it) stays,
// and the take fails as for a device mounted elsewhere.
bool UnmountLeftOver(const char *szDevice)
{
    if (PLATMountedFrom(SZD_BOOT_MOUNT, szDevice) != 1) {
        return true;
    }
    BOOT_LOCK_LOG("%s is still mounted at %s by a run that is gone: unmount it", szDevice, SZD_BOOT_MOUNT);
    if (umount(SZD_BOOT_MOUNT) != 0) {
        BOOT_LOCK_LOG("failed to umount %s (errno:%d)", SZD_BOOT_MOUNT, errno);
        return false;
    }
    return true;
}

int Take(const char *szDevice)
{
    if (!WaitSemaphore()) {
        syslog(LOG_ERR, "Wait fail");
        return -1;
    }
    if (QORVManUtilIsUsbBoot()) {
        int result = BootInstallFlagWrite('1');
        if (result != BOOT_FLAG_WRITTEN) {
            if (result == BOOT_FLAG_OPEN_FAILED) {
                BOOT_LOCK_LOG("failed to open %s", SZF_INSTALL_FLAG);
            } else {
                BOOT_LOCK_LOG("failed to inc refcnt on %s", SZF_INSTALL_FLAG);
            }
            QORVBootSemSignal();
            return -1;
        }
    }
    if (!UnmountLeftOver(szDevice)) {
        QORVBootDeviceRelease();
        return -1;
    }
    if (!PrepareMountPoint()) {
        BOOT_LOCK_LOG("failed to mkdir.");
        QORVBootDeviceRelease();
        return -1;
    }
    if (PLATMount(szDevice, SZD_BOOT_MOUNT, "ext2", MS_SILENT, nullptr) == 0) {
        return 0;
    }
    // Mounted elsewhere already: some other program has the device.
    if (errno == EBUSY) {
        QORVBootDeviceRelease();
        return -1;
    }
    if (PLATMount(szDevice, SZD_BOOT_MOUNT, "vfat", MS_SILENT, nullptr) == 0) {
        return 0;
    }
    int err = errno;
    if (err != EBUSY) {
        BOOT_LOCK_LOG("failed to mount boot device %s %s (errno:%d)", szDevice, SZD_BOOT_MOUNT, err);
    }
    QORVBootDeviceRelease();
    return -1;
}

// Giving up is all or nothing: a partition that stays mounted (a file still
// open on it) keeps the device taken, so no other program mounts it beside
// this one; a flag that stays raised is reported.
int GiveUp()
{
    if (umount(SZD_BOOT_MOUNT) != 0 && errno != EINVAL && errno != ENOENT) {
        BOOT_LOCK_LOG("failed to umount %s (errno:%d)", SZD_BOOT_MOUNT, errno);
        return -1;
    }
    return QORVBootDeviceRelease() ? 0 : -1;
}

} // namespace

int QORVBootDeviceLock(const char *szDevice, int mode)
{
    if (mode == BOOT_DEVICE_TAKE) {
        return Take(szDevice ? szDevice : SZF_BOOT_DEVICE);
    }
    return GiveUp();
}
