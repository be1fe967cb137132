// Mounted file systems and folder trees: the facts of a mount point
// (FS_INFO), the type of the file system holding a path, free space, the
// size of a folder tree, mount points below a folder and their unmounting,
// the ext3/ext4 and RS2 tests on a raw partition, the device behind a
// volume path, folder creation with owner and mode, and the progress files
// of the system's mkfs and resize2fs.
//
// Mount information comes from "/proc/mounts"; "aufs" entries are skipped.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "qlib_szlist.h"

// File-system type codes, shared by every storage record.
enum : int {
    FS_TYPE_REISERFS = 0,
    FS_TYPE_VFAT = 1,
    FS_TYPE_EXT3 = 2, // also ext2, ext4 by statfs, NFS and tmpfs
    FS_TYPE_EXT4 = 3, // only from the mount type name "ext4"
    FS_TYPE_NTFS = 4, // also FUSE
    FS_TYPE_CIFS = 5,
    FS_TYPE_HFSPLUS = 6,
    FS_TYPE_ISO9660 = 7,
    FS_TYPE_UDF = 8,
    FS_TYPE_COUNT = 9,
};

// Flag bits of the type names (QORVFSTypeNameToFlag): 1 << type code.
enum : int {
    FS_FLAG_REISERFS = 0x1,
    FS_FLAG_VFAT = 0x2,
    FS_FLAG_EXT3 = 0x4,
    FS_FLAG_EXT4 = 0x8,
    FS_FLAG_NTFS = 0x10,
    FS_FLAG_CIFS = 0x20,
    FS_FLAG_HFSPLUS = 0x40,
    FS_FLAG_ISO9660 = 0x80,
    FS_FLAG_UDF = 0x100,
};

// FS_INFO.nState.
enum : int {
    FS_STATE_RW = 1,
    FS_STATE_RO = 2,
};

enum : int { FS_PATH_SIZE = 256 };

// Facts of one mounted file system; released with FSInfoFree.
struct FS_INFO {
    char szMountPoint[FS_PATH_SIZE]; // as the caller named it
    char szDevice[FS_PATH_SIZE];     // the mount's source
    uint64_t ullAvailBytes;          // available to unprivileged users
    uint64_t ullTotalBytes;
    int nState;  // FS_STATE_RW or FS_STATE_RO
    int nFSType; // FS_TYPE_*
};

// FS_PATH_FILTER.nMode bits; 0 passes both.
enum : int {
    FS_MODE_RW = 0x1,
    FS_MODE_RO = 0x2,
};

struct FS_PATH_FILTER {
    const char *szPathPrefix; // a mount point must begin with it; null: any
    int nMode;                // FS_MODE_* bits, 0 for both
};

// One record per list item that is mounted (slot i for item i, null for
// the others) in a new array; the count of records filled, or -1.
int FSInfoGetAll(PQLIBSZLIST pslMountPoints, FS_INFO ***prgpFSInfo);
// The record of one mount point: 1, 0 with a null record when it is not
// mounted, -1.
int FSInfoGet(const char *szMountPoint, FS_INFO **ppFSInfo);
void FSInfoFree(FS_INFO *pFSInfo);

// Type code of the file system holding a path (every ext is FS_TYPE_EXT3
// here); with blUseCwd a null or missing path asks about the working
// directory. -1 when unknown.
int QORVGetFSType(const char *szPath, int blUseCwd);
// Free bytes of the file system holding a path, 0 on failure.
uint64_t QORVFSGetFSAvailSize(const char *szPath);
// Bytes of a folder tree as du counts them (hard links each time), 0 on failure.
uint64_t QORVFSGetDirSize(const char *szPath);
// Bytes of the regular files below a folder, hidden names left out, 0 on failure.
uint64_t QORVFSGetFullDirSize(const char *szPath);
// 1 when a mount point is the folder or lies below it, 0 when none, -1.
int QORVFSHasMountPoint(const char *szFolder);
// The mount points that pass the filter (null: all), in mount-table order,
// pushed into the caller's list. 0 or -1.
int QORVFSPathEnum(const FS_PATH_FILTER *pFilter, PQLIBSZLIST *ppslPaths);
// Unmounts, through the system's mount tool, the mounts of the types in
// typeMask (only cifs, iso9660 and udf trigger anything) at the folder, or
// with nMode 1 also below it. 0 or -1.
int QORVFSIsoRemoteUnmount(const char *szFolder, int typeMask, int nMode);
int QORVFSTypeNameToFlag(const char *szType);
int QORVFSGetFSIdByName(const char *szName);
// FS_TYPE_EXT3 or FS_TYPE_EXT4 from the super block of a device, or -1.
int QORVFSGetExtType(const char *szDevPath);
int QORVFSGetExtTypeByVolPath(const char *szVolPath);
// The device mounted at the volume holding a path ("/dev/..." paths are
// their own device). 0 or -1.
int QORVFSVolPathToDevPath(const char *szPath, char *szDevPath, size_t cbDevPath);
// 1 when the partition carries the RS2 file-system signature, else 0.
int QORVFSIsRs2Fs(const char *szPart);
// Creates a folder and its missing parents with the owner and mode given
// (-1: not given). *ppEnd points at the end of the last component handled.
int QORVFSMkdirP(const char *szPath, const char **ppEnd, int blReplace, uid_t uid, gid_t gid, int mode);
// The key of a device in the progress file names ("/dev/vg1/volume_1" ->
// "vg1.volume_1"). 0 or -1.
int QORVFSProgressKeyGet(const char *szDevPath, char *szKey, size_t cbKey);
// Blocks done and total of a running mkfs. 0 or -1.
int QORVFSMkfsStatusGet(const char *szDevPath, uint64_t *pullDone, uint64_t *pullTotal);
// Percent done of a running resize2fs; waits while it runs without a
// readable progress file. 0, or -1 (percent 0) when it does not run.
int QORVFSExpandProgress(const char *szDevPath, float *pfPercent);
// The little-endian number of the first cb bytes (at most 4 count).
uint32_t FSLeBytesToInt(const unsigned char *pBytes, int cb);
