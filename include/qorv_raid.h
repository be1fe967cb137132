// md RAID arrays as the storage code sees them: the member partitions of a
// running array (from the kernel's sysfs), the array's record (from the md
// requests, the appliance md driver's status requests, BLKGETSIZE64 and
// sysfs), lists and searches of arrays, rebuild progress, and the member
// superblocks that mdadm reads and wipes.
//
// /dev/md0 holds the system partition and /dev/md2 the first data
// partition. Levels are kept as bits (RAID_LEVEL_*), not as the kernel's md
// level numbers; array status is RAID_STATUS_*.
#pragma once

#include <linux/raid/md_u.h>

#include <cstddef>
#include <cstdint>

#include "qlib_szlist.h"

// RAID level bits of every storage record.
enum : int {
    RAID_LEVEL_RAID0 = 1,
    RAID_LEVEL_RAID1 = 2,
    RAID_LEVEL_RAID5 = 4,
    RAID_LEVEL_RAID6 = 8,
    RAID_LEVEL_RAID10 = 16,
    RAID_LEVEL_LINEAR = 32,
};

// Array status.
enum : int {
    RAID_STATUS_NORMAL = 1,
    RAID_STATUS_DEGRADED = 2,
    RAID_STATUS_CRASHED = 4,
};

// Member state flags (RAID_DISK.nState), from the member's sysfs "state".
enum : int {
    RAID_DISK_IN_SYNC = 1,
    RAID_DISK_FAULTY = 2,
    RAID_DISK_ERROR = 4,
    RAID_DISK_REBUILDING = 8, // a spare being rebuilt into a slot
    RAID_DISK_SPARE = 16,     // a plain spare, slot "none"
};

// Rebuild state (RAID_REBUILD_STATUS.nState).
enum : int {
    RAID_REBUILD_IDLE = 0,
    RAID_REBUILD_RUNNING = 1,
    RAID_REBUILD_WAITING = 2,
};

// Search kinds of RAID_SEARCH_FILTER.nKeyKind.
enum : int {
    RAID_SEARCH_KEY_PATH = 1, // szKey is an md device path
    RAID_SEARCH_KEY_DISK = 2, // szKey is a disk or partition name
};

enum : int {
    RAID_DISK_NAME_SIZE = 128,
    RAID_PATH_SIZE = 128,
    RAID_UUID_SIZE = 64,
    RAID_MD_DEVICE_SIZE = 64,
};

// One member of an array, a node of a list.
struct RAID_DISK {
    char szName[RAID_DISK_NAME_SIZE]; // "/dev/sdb3"
    int nState;                       // RAID_DISK_*
    int nSlot;                        // slot in the array, -1 for "none"
    RAID_DISK *pNext;
};

struct RAID_REBUILD_STATUS {
    int nState;       // RAID_REBUILD_*
    uint64_t ullDone; // in the md driver's units
    uint64_t ullTotal;
};

// One running array. One heap block, released with QORVRaidInfoFree.
struct RAID_INFO {
    int nMdNumber;               // N of /dev/mdN
    char szPath[RAID_PATH_SIZE]; // "/dev/mdN"
    char szUuid[RAID_UUID_SIZE]; // filled by the space code, not by QORVRaidInfoGet
    int nLevel;                  // RAID_LEVEL_*, 0 for a level without a bit
    int nSbMajor;                // md superblock version
    int nSbMinor;
    int nStatus; // RAID_STATUS_*
    RAID_REBUILD_STATUS stRebuild;
    uint64_t ullSizeBytes;      // the array's size
    uint64_t ullComponentBytes; // one member's size; 0 for raid0 and linear
    int nRaidDisks;
    int nActiveDisks;
    int nSpareDisks;
    RAID_DISK *pDisks; // members
};

// A chain of arrays; every node and record is a heap block of its own.
struct RAID_LIST {
    RAID_INFO *pInfo;
    RAID_LIST *pNext;
};

// What QORVRaidListSearch looks for; zeroed by the caller, unused members
// left null. An array matches when any of the set conditions holds, except
// that with RAID_SEARCH_KEY_PATH an array of another path never matches.
struct RAID_SEARCH_FILTER {
    const char *szKey;
    int *pnRebuild;   // 0: arrays not rebuilding; 1: raid1/5/6 arrays rebuilding or waiting to
    int *pnPartition; // the partition number of the first member
    int nKeyKind;     // RAID_SEARCH_KEY_*
};

// What a member's superblock says, as "mdadm -E" prints it. Zeroed by the
// caller.
struct RAID_SUPERBLOCK {
    int nSbMajor;
    int nSbMinor;
    char szUuid[RAID_UUID_SIZE];
    char szMdDevice[RAID_MD_DEVICE_SIZE]; // "/dev/mdN" of the preferred minor or name number
    int nLevel;                           // RAID_LEVEL_*, 0 for another level
    int nRaidDisks;
    int nRole; // position in the array, -1 for a spare
    int nEvents;
};

// Members (the kernel's "/sys/block/mdN/md/dev-*").

// A zeroed node, or null.
RAID_DISK *QORVRaidDiskListAlloc();
// Puts pNode in front of *ppList. 0, or -1 with 0x0200 for null arguments.
int QORVRaidDiskListPush(RAID_DISK **ppList, RAID_DISK *pNode);
// Frees a list; null is allowed.
void QORVRaidDiskListFree(RAID_DISK *pList);
// The members of a running array, in reverse sorted order of their sysfs
// names. 0 (an array without members leaves *ppList as it was), or -1
// (0x0D00, 0xBE00 for a path that is not "/dev/mdN", 0x8000). A member
// that cannot be read is left out.
int QORVRaidDiskListGet(const char *szMdPath, RAID_DISK **ppList);
// A new node from a member's sysfs folder ("/sys/block/md2/md/dev-sdb3").
// 0, or -1.
int QORVRaidDiskCreate(const char *szSysfsDir, RAID_DISK **ppNode);
// The first line of a sysfs file, line end kept. 0, or -1 (0x0D00, 0x0900,
// 0x0A00).
int RaidDiskSysfsRead(const char *szPath, char *szBuf, size_t cbBuf);
// 1 when a member lies on the disk of szName ("sdb" or "sdb5" find
// /dev/sdb3), with the member in *ppNode when given; 0 when none does; -1
// for a null name (0x0D00).
int QORVRaidDiskListSearch(RAID_DISK *pList, const char *szName, RAID_DISK **ppNode);
// The status of an array from its kernel record (md level number and
// number of RAID devices) and its members. 0, or -1 for an unknown level.
int QORVRaidDecideStatus(const mdu_array_info_t *pArray, RAID_DISK *pList, int *pnStatus);
// How many member disks a level may lose with nRaidDisks devices, or -1
// for a value that is no level bit.
int QORVRaidParityDiskCount(int nLevel, int nRaidDisks);
// The number of members whose state has a bit of nStateMask; 0 with 0x0D00
// for a null list.
int QORVRaidDiskCount(RAID_DISK *pList, int nStateMask);

// Arrays.

// A zeroed record, or null.
RAID_INFO *QORVRaidInfoAlloc();
// Frees a record and its members; null is allowed.
void QORVRaidInfoFree(RAID_INFO *pInfo);
// 1 with a new record of the array at "/dev/mdN", 0 when it is not a
// running array, -1 on failure.
int QORVRaidInfoGet(const char *szMdPath, RAID_INFO **ppInfo);
// A deep copy (its members in reverse order of the original's), or null.
RAID_INFO *QORVRaidInfoDup(const RAID_INFO *pInfo);
// Requests on an open md device. 0, or -1: 0x0D00 for a null output,
// 0x0600 when the device is not a running array, 0x8000 otherwise.
int QORVRaidIoctlInfo(int fd, mdu_array_info_t *pArray);
int QORVRaidIoctlSize(int fd, uint64_t *pullBytes);
// The array status the md driver reports, as RAID_STATUS_*.
int QORVRaidIoctlStatus(int fd, int *pnStatus);
int QORVRaidRebuildStatusGet(int fd, RAID_REBUILD_STATUS *pstRebuild);
// One member's size in 512-byte sectors from sysfs, or 0 when it cannot be
// read. Partitionable arrays are told by the block major of "mdp", looked
// up once in "/proc/devices" and kept.
uint64_t QORVRaidComponentSizeGet(int fd);
// Forgets the major of "mdp"; the next component size looks it up again.
void QORVRaidMdpMajorCacheReset();
// 1 for a running array, 0 when not, -1 when the device cannot be opened
// (0x0900) or asked.
int QORVRaidIsDetected(const char *szMdPath);
// Pushes "/dev/mdN" of every running array, in the sorted order of
// "/sys/block/md*" (md0, md1, md10, md2). 0 or -1.
int QORVRaidPathEnum(PQLIBSZLIST *ppslPaths);
// Adds a record of every running array to *ppList (the first array first,
// the others behind it in reverse order). The number added, or -1 (the
// whole list freed). An array gone while it is read is left out.
int QORVRaidInfoEnum(RAID_LIST **ppList);
// Adds a record: the head of an empty list, else right behind the head.
// 0, or -1 (0x0D00, 0x0200).
int QORVRaidListPush(RAID_LIST **ppList, RAID_INFO *pInfo);
// Frees the nodes and their records; null is allowed.
void QORVRaidListFree(RAID_LIST *pList);
// 1 with the first matching record in *ppInfo when given, 0 when none
// matches, -1 for a null filter (0x0D00).
int QORVRaidListSearch(RAID_LIST *pList, const RAID_SEARCH_FILTER *pFilter, RAID_INFO **ppInfo);
// Sums the rebuild progress of the arrays at the paths of the list: a
// rebuilding array adds what it has done and its total, one waiting to
// rebuild its total only. 0, or -1.
int QORVRaidRebuildProgressCaculate(PQLIBSZLIST pslPaths, uint64_t *pullDone, uint64_t *pullTotal);

// Superblocks and removal, through "/sbin/mdadm".

// 1 when mdadm printed a superblock of the partition (the record filled),
// 0 when it printed nothing, -1 on failure.
int QORVRaidSuperblockGet(const char *szPartPath, RAID_SUPERBLOCK *pstSuperblock);
// 1 with the UUID of a running array (cut to the buffer), 0 when the
// device is not a running array, -1 on failure (0x6100: no member).
int QORVRaidUuidGet(const char *szMdPath, char *szUuid, size_t cbUuid);
// "mdadm -S": 0 when it ended with 0, else -1.
int QORVRaidStop(const char *szMdPath);
// "mdadm --zero-superblock": 0 when it ended with 0, else -1.
int RaidSuperblockZero(const char *szPartPath);
// Wipes the superblock of every "sd" partition of "/proc/partitions" that
// belongs to the array of szUuid. Goes on past a partition it cannot wipe;
// 0 when every one was wiped, -1 when one was not or the partitions cannot
// be listed.
int QORVRaidCleanSuperblock(const RAID_INFO *pInfo, const char *szUuid);
// Stops the array and then wipes its members' superblocks, so it is not
// assembled again at the next start. 0 when stopped and wiped; -1 when the
// stop failed (nothing wiped) or a member could not be wiped.
int QORVRaidRemove(const RAID_INFO *pInfo);
