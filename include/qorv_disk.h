// Disks as the storage code sees them: which port a disk name hangs on,
// how disk and partition names split, the system disk's devices, and the
// block-device facts of a disk (size, model, single sectors, partitions and
// the partition layouts the system puts on its data disks).
//
// Disk names are SCSI disk names ("sda", "sdb3"); names beginning with "isd"
// are a kind of their own and the boot device is "qorvboot". Names may be
// given with or without "/dev/". Sizes are 512-byte sectors unless a name
// says bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qlib_szlist.h"

// The port a disk hangs on.
typedef enum {
    DISK_PORT_UNKNOWN = 0,  // not a disk name of the appliance, or no port masks
    DISK_PORT_INTERNAL = 1, // internal bay ("internalportcfg")
    DISK_PORT_ESATA = 2,    // eSATA port ("esataportcfg")
    DISK_PORT_EUNIT = 3,    // expansion unit behind an eSATA port multiplier
    DISK_PORT_USB = 4,      // USB ("usbportcfg")
    DISK_PORT_BOOT = 5,     // the boot device ("qorvboot")
    DISK_PORT_ISD = 6,      // a disk named "isd..."
    DISK_PORT_CACHE = 7,    // cache port ("cacheportcfg")
    DISK_PORT_OTHER = 8,    // an "sd" disk in none of the masks
} DISK_PORT_TYPE;

// Disk type flags of DISK_PATH_INFO.nDiskType.
enum : int {
    DISK_TYPE_INTERNAL = 1,
    DISK_TYPE_EUNIT = 2,
    DISK_TYPE_USB = 4,
    DISK_TYPE_ESATA = 8,
    DISK_TYPE_CACHE = 32,
};

struct DISK_PATH_INFO {
    int nDiskIndex; // the disk letter's position, 'a' = 1 (an expansion-unit disk: its second letter)
    int nDiskType;  // DISK_TYPE_*
    int nUnitIndex; // an expansion-unit disk: its first letter's position, else 0
    int nPartition; // partition number, 0 for a whole disk
};

// The model's defaults info file holding the port masks.
#define QORV_PORT_CONFIG_FILE "/etc.defaults/qorvinfo.conf"

DISK_PORT_TYPE QORVExternalDiskPortCheck(const char *szDevPath);
// Forgets the port masks read so far; the next port check reads them again.
void QORVExternalDiskPortCacheReset();
// The disks of a port found under "/sys/block", sorted, pushed into the
// caller's list / written into szBuf each followed by one space. 0 or -1.
int QORVExternalDiskPortEnum(DISK_PORT_TYPE type, PQLIBSZLIST *ppslNames);
int QORVExternalDiskPortEnumSimple(DISK_PORT_TYPE type, char *szBuf, size_t cbBuf);
// The disks behind the eSATA port multipliers, each followed by a space;
// with blOpenRW only those that open read-write. 0 when a name was written.
int QORVExternalDiskPMDevListGet(int blOpenRW, char *szBuf, size_t cbBuf);

int QORVDiskPathParse(const char *szDevPath, DISK_PATH_INFO *pstInfo);
// "sdc3" -> "sdc": the name cut at its first digit. 0 or -1.
int QORVDiskPartitionNumRemove(const char *szPartPath, char *szDiskPath, size_t cbDiskPath);
// The partition number (0 for a whole disk, -1 on failure); the name up to
// its first digit 1 to 9 is left in szDisk.
int QORVDiskPartitionNumGet(const char *szName, char *szDisk, size_t cbDisk);
// The display number of an external disk (type 2 eSATA or 4 USB), from its
// device name or its GUID. 0, or -1 with *pnNumber -1.
int QORVDiskDevGetPostfixNumber(const char *szDevName, int *pnNumber, DISK_PORT_TYPE type);
int QORVDiskGuidGetPostfixNumber(const char *szGuid, int *pnNumber, DISK_PORT_TYPE type);

// The system disk's root and first data devices: "/dev/md0" and "/dev/md2"
// on a model with RAID, else "/dev/sda1" and "/dev/sda3". 0 or -1.
int QORVDiskSysDevicePathGet(char *szDevPath, size_t cbDevPath);
int QORVDiskFirstDataDevicePathGet(char *szDevPath, size_t cbDevPath);
// "sdb" and 5 give "sdb5" / "/dev/sdb5"; the boot device is refused. 0 or -1.
int QORVDiskDevicePartitionNameGet(const char *szDisk, int nPartition, char *szBuf, size_t cbBuf);
int QORVDiskDevicePartitionPathGet(const char *szDisk, int nPartition, char *szBuf, size_t cbBuf);

// Sectors, sizes and partitions.

enum : int {
    DISK_SECTOR_SIZE = 512,
    DISK_DEV_PATH_SIZE = 128,
    DISK_MODEL_SIZE = 128,
    // The sector of a prepared backup disk that holds its mark.
    DISK_BACKUP_MARK_SECTOR = 16064,
};

#define DISK_BACKUP_MARK "U6S5B4B3K2P1M0G"

// Result of QORVDiskPartitionGet for a partition it cannot tell, and the
// start and size of a partition that runs to the end of the disk.
#define DISK_PARTITION_NONE UINT64_MAX

struct DISK_PARTITION {
    uint64_t ullStart; // first sector
    uint64_t ullSize;  // sectors
    uint32_t uType;    // MBR partition type
};

// One partition layout of the system's data disks: partition 1 the system
// (root), 2 the swap, 3 the data up to the end of the disk.
struct DISK_PART_LAYOUT {
    uint32_t uVersion;
    uint32_t uRaid;           // 1: the system and swap partitions are RAID members
    uint64_t ullSysSize;      // sectors of partition 1
    uint64_t ullSwapSize;     // sectors of partition 2
    uint64_t ullReservedSize; // sectors kept free behind partition 2
    DISK_PARTITION rgPart[3];
};

// The layouts, in their fixed order; QORVPartitionLayoutGet gives an index.
enum : int { DISK_PART_LAYOUT_COUNT = 10, DISK_PART_LAYOUT_NEWEST = 7 };
extern const DISK_PART_LAYOUT gQorvPartLayouts[DISK_PART_LAYOUT_COUNT];

struct DISK_INFO {
    DISK_PATH_INFO stPath;
    char szDevPath[DISK_DEV_PATH_SIZE]; // "/dev/" path of the whole disk
    char szModel[DISK_MODEL_SIZE];
    uint64_t ullSizeBytes; // a multiple of 512
    int nTemperature;      // degrees Celsius
};

// One 512-byte sector of a device (name or "/dev/" path). 0 or -1.
int QORVReadOneSectorFromDev(const char *szDev, uint64_t ullSector, unsigned char *pBuf);
// Size in sectors of partition nPartition (1 or more) of a disk, with its
// start sector and type; DISK_PARTITION_NONE when it cannot be told.
uint64_t QORVDiskPartitionGet(int nPartition, const char *szDisk, uint64_t *pullStart, int *pnType);
// 1 with the layout version when partitions 1 and 2 of the disk are those
// of a layout with that RAID flag, else 0. pnVersion may be null.
int QORVPartitionCheckLayout(const char *szDisk, int blRaid, int *pnVersion);
// The index in gQorvPartLayouts of a version (0: the newest) with a RAID
// flag, or -1.
int QORVPartitionLayoutGet(int nVersion, int blRaid);
// 1 with the size in sectors, 0 when the device does not exist, -1.
int QORVDiskSizeGet(const char *szDevPath, uint64_t *pullSectors);
// Size in MiB of "/dev/<name>". 0 or -1.
int QORVDiskUSBGetInfo(const char *szDevName, uint64_t *pullMiB);
// 1 when the device opens and tells its size, 0 when not, -1 for null.
int QORVDiskIsExist(const char *szDevPath);
// The model text the kernel reports for the disk. 0 or -1.
int QORVLnxDiskGetModel(const char *szDevPath, char *szModel, size_t cbModel);
// 1 with a new record, 0 when the device does not exist, -1.
int QORVDiskInfoGet(const char *szPath, DISK_INFO **ppstInfo);
void QORVDiskInfoFree(DISK_INFO *pstInfo);
// 0 when the disk carries the backup-disk mark (its sector is left in
// pBuf, 512 bytes), else -1.
int QORVDiskBackupMarkCheck(const char *szDev, unsigned char *pBuf);
// Progress of a disk copy from the device in MiB. 0, or -1 when there is
// no progress to tell (both outputs 0).
int QORVDiskDdProgressGet(const char *szDevPath, uint64_t *pullDoneMiB, uint64_t *pullTotalMiB);
