// Whether a disk is a prepared backup disk: one partition of a known type
// starting at sector 16065, and the backup mark in the sector before it.
// The file-system id of that partition is told on the way.
#include <syslog.h>

#include <cerrno>
#include <cstdint>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_disk.h"
#include "qorv_fs.h"
#include "qorv_usb_int.h"

namespace
{

// The start sector that the first partition entry must hold. A disk whose first partition starts
// anywhere else is not taken as a backup disk.
const uint32_t kBackupPartStart = 16065;

// Falls back to "reiserfs" when the "defaultfs" key cannot be read or is empty. Any id other than
// reiserfs, ext3 or ext4 gives -1.
int DefaultFsId()
{
    char szDefault[16] = {};
    if (QLIBCFileGetKeyValue("/etc.defaults/qorvinfo.conf", "defaultfs", szDefault, sizeof(szDefault), 0) <= 0) {
        (void)snprintf(szDefault, sizeof(szDefault), "%s", "reiserfs");
    }
    int nId = QORVFSGetFSIdByName(szDefault);
    return nId == FS_TYPE_REISERFS || nId == FS_TYPE_EXT3 || nId == FS_TYPE_EXT4 ? nId : -1;
}

} // namespace

// pBuf must hold one sector; sector 0 is read into it and it is handed on to the mark check.
// *pnFsId is left untouched on the early refusals and is written once the start sector matches,
// even if the mark check then fails.
int QORVUSBBkpIsDevBkpDisk(const char *szDev, unsigned char *pBuf, int *pnFsId)
{
    if (!szDev || !pBuf || !pnFsId) {
        return -1;
    }
    if (QORVReadOneSectorFromDev(szDev, 0, pBuf) != 0) {
        QLIB_LOGERR("QORVReadOneSectorFromDev failed. szDevPath=[%s], errno=[0x%04X]", szDev, QLIBCErrGet());
        return -1;
    }
    if (pBuf[510] != 0x55 || pBuf[511] != 0xAA) {
        QLIB_LOG(LOG_DEBUG, "No DOS signature.");
        return -1;
    }
    // The first partition entry starts at byte 446; its type byte is at offset 4 in the entry.
    unsigned char type = pBuf[446 + 4];
    if (type != 0x07 && type != 0x0B && type != 0x83) {
        QLIB_LOG(LOG_DEBUG, "partition type is neither NTFS, FAT nor Linux.");
        return -1;
    }
    // The entry's start sector is at offset 8, stored little-endian, so bytes 454 to 457 give
    // 0x00003EC1 for 16065.
    uint32_t start = static_cast<uint32_t>(pBuf[454]) | static_cast<uint32_t>(pBuf[455]) << 8 |
                     static_cast<uint32_t>(pBuf[456]) << 16 | static_cast<uint32_t>(pBuf[457]) << 24;
    if (start != kBackupPartStart) {
        return -1;
    }
    char szPart[DISK_DEV_PATH_SIZE] = {};
    int nFsId = -1;
    // If the partition path cannot be formed, a Linux-type disk reports -1.
    if (QORVDiskDevicePartitionPathGet(szDev, 1, szPart, sizeof(szPart)) == 0) {
        if (QORVFSIsRs2Fs(szPart) == 1) {
            nFsId = FS_TYPE_REISERFS;
        } else {
            nFsId = QORVFSGetExtTypeByVolPath(szPart);
            if (nFsId == -1) {
                nFsId = DefaultFsId();
            }
        }
    }
    // The type byte decides for NTFS and FAT, whatever the probe above found.
    if (type == 0x07) {
        nFsId = FS_TYPE_NTFS;
    } else if (type == 0x0B) {
        nFsId = FS_TYPE_VFAT;
    }
    *pnFsId = nFsId;
    return QORVDiskBackupMarkCheck(szDev, pBuf) == 0 ? 0 : -1;
}
