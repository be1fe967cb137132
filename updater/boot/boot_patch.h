// The boot device of units whose kernel reports dynamic modules: a small
// partition holding the boot images as files, taken for exclusive use (a
// System V semaphore shared with the unit's other programs, plus the
// kernel's install flag) and mounted at "/tmp/bootmnt" while the updater
// saves the old images, installs the new ones with their manifest lines,
// verifies them and, when need be, puts the old ones back.
//
// The image operations work on the run's patch table (gPatchInfo,
// gnPatchEntries rows of the 3-row boot table) with the patch folder as the
// current directory, and expect the partition mounted at "/tmp/bootmnt".
#pragma once

#define SZF_BOOT_DEVICE "/dev/qorvboot2"
#define SZD_BOOT_MOUNT "/tmp/bootmnt"
// "1" while an installation holds the boot device, "0" when it is given up.
#define SZF_INSTALL_FLAG "/proc/sys/kernel/qorv_install_flag"
// The semaphore every program of the unit takes before it touches the
// boot device.
#define BOOT_SEM_KEY 0x76963090
// Where the old images are saved, on the data volume.
#define SZ_BOOT_BACKUP_DIR "qorvb@ckup"
// The patch's manifest lines of the images installed are collected here
// before they replace the partition's manifest.
#define SZF_BOOT_MANIFEST_WORK "/tmp/checksum.qorv.tmp"

// Mode of QORVBootDeviceLock: take the device; any other value gives it up.
enum : int {
    BOOT_DEVICE_GIVE_UP = 0,
    BOOT_DEVICE_TAKE = 1,
};

// Takes the boot device (szDevice, or "/dev/qorvboot2" when null) and
// mounts it at "/tmp/bootmnt", or unmounts it and gives it up. 0, or -1.
int QORVBootDeviceLock(const char *szDevice, int mode);
// The boot partition mounted and writable. 0, or -1.
int QORVBootPartitionUnlock();
// The boot partition unmounted and given up. 0, or -1.
int QORVBootPartitionLock();
// 1 and the semaphore's id in *pSemId, or 0.
int QORVBootSemGet(int *pSemId);
// Gives the semaphore back: 1, or 0 on failure.
int QORVBootSemSignal();
// Lowers the install flag and gives the semaphore back: 1 when the flag was
// lowered (or the kernel has none), else 0.
int QORVBootDeviceRelease();

// Marks the rows whose image the patch carries, with the disk space each
// needs. 0, or -1 when a mandatory image is missing.
int QORVBootInitPatch();
// Whether the partition has room for the new images. 0, or -1.
int QORVBootCheckSpace();
// Saves the images to be replaced in "qorvb@ckup" on the data volume. 0, or -1.
int QORVBootBackupImages();
// Installs the new images and, unless fNoManifest is set, replaces the
// partition's manifest by the patch's lines of those images. 0, or -1.
int QORVBootInstallPatch(int fNoManifest);
// Puts the saved images back. 0, or -1.
int QORVBootRestoreImages();
// Verifies the partition against its manifest (not in a group update). 0, or -1.
int QORVBootVerifyPatch();
