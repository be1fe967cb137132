// The space super block: a small record of its space that every data disk
// carries at byte 20480 of the raw disk, in the gap before the first
// partition. It outlives the system's own files, so the system can find
// out again which md arrays form which space, whether they hold a volume
// group and what the space is used for.
//
// On disk: the magic "QUORVANE_SUPER_BLOCK" in 64 bytes, the version, then
// fixed-width zero-padded texts and 32-bit integers without gaps (versions
// 1 to 4, below); integers are big-endian, except that version-1 blocks
// (and the version field of any block) whose first stored byte is not zero
// were written little-endian. Writers always write version 4, big-endian.
//
// Nothing here takes a lock: callers that change a space hold its
// storage-manager lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qlib_szlist.h"
#include "qorv_space.h"

#define QORV_BLOCK_MAGIC "QUORVANE_SUPER_BLOCK"

enum : int {
    QORV_BLOCK_OFFSET = 20480,
    QORV_BLOCK_VERSION = 4, // what a fresh or reset record holds and every write writes
    QORV_BLOCK_MAGIC_SIZE = 64,
    QORV_BLOCK_REFERENCE_SIZE = 256,
    QORV_BLOCK_REUSE_ID_SIZE = 128,
    QORV_BLOCK_DESC_SIZE = 512,
    QORV_BLOCK_VG_PATH_SIZE = 128,
    QORV_BLOCK_VG_UUID_SIZE = 256,
    QORV_BLOCK_RAID_UUID_SIZE = 64,
    // A version-4 block without array UUIDs; each array adds 64 bytes.
    QORV_BLOCK_V4_SIZE = 1368,
    // The most array UUIDs a block is read with: a larger count is damage,
    // and more would run past the gap before the first partition.
    QORV_BLOCK_MAX_RAIDS = 256,
    QORV_BLOCK_DISK_NAME_SIZE = 32, // a disk of QORVSpaceDiskEnum, 31 characters at most
};

// One space super block in memory (one heap block with its own list).
// Texts read from a disk are always terminated: a field the disk fills
// to its full width loses its last character.
struct QORV_BLOCK {
    char szMagic[QORV_BLOCK_MAGIC_SIZE];
    uint32_t nVersion;   // 4 for a fresh or reset record; a read record keeps the disk's
    uint32_t nSpaceType; // SPACE_TYPE_*
    char szReference[QORV_BLOCK_REFERENCE_SIZE];
    char szReuseSpaceId[QORV_BLOCK_REUSE_ID_SIZE]; // version 4
    char szDesc[QORV_BLOCK_DESC_SIZE];             // version 4
    uint32_t nReserved;                            // versions 3 and 4, kept as read
    uint32_t blHasLvm;                             // 1: a volume group over the arrays
    char szVgPath[QORV_BLOCK_VG_PATH_SIZE];        // "/dev/vgN"
    char szVgUuid[QORV_BLOCK_VG_UUID_SIZE];
    uint32_t nPvCount;        // physical volumes the group is designed with
    PQLIBSZLIST pslRaidUuids; // UUIDs of the space's arrays, in disk order
};

// A zeroed record (version 0) with an empty UUID list, or null.
QORV_BLOCK *QORVSpaceBlockAlloc();
// Frees the record and its list; null is allowed.
void QORVSpaceBlockFree(QORV_BLOCK *pBlock);
// Version 4, every text and number cleared, the UUID list emptied.
void QORVSpaceBlockReset(QORV_BLOCK *pBlock);

// 1 when the disk (or the disk of a partition: "/dev/sdb3" reads "/dev/sdb")
// holds a block (the record filled), 0 when it holds none, -1 on failure
// (the boot device or a name of no disk of the appliance, a disk that
// cannot be read, a version above 4 or a damaged array count).
int QORVSpaceDiskBlockGet(const char *szDisk, QORV_BLOCK *pBlock);
// 1 as soon as a member disk of the array, in member order, holds a block;
// 0 when none does; -1 for a null argument. A member that fails is logged
// and skipped.
int QORVSpaceRaidBlockGet(const RAID_INFO *pRaid, QORV_BLOCK *pBlock);
// The block of a space: its disk for a single-disk space, else the first
// array of its list that gives one. 1, 0 or -1 as above.
int QORVSpaceBlockGet(const SPACE_INFO *pSpace, QORV_BLOCK *pBlock);
// Adds the disks of a space to *ppslDisks (switched to sorted order first),
// each once and without partition number: the path of a single-disk space,
// else every member of every array. The number of disks in the list, or -1.
int QORVSpaceDiskEnum(const SPACE_INFO *pSpace, PQLIBSZLIST *ppslDisks);
// Writes the record, as version 4, on every disk of the list that gets one
// (a disk an md array numbered above 100 uses whole gets none). Every disk
// is checked and opened before any is written, so a bad disk in the list
// leaves all of them as they were. 0, or -1; a write failing part way is
// logged with the disks that already hold the new record.
int QORVSpaceDiskBlockSet(PQLIBSZLIST pslDisks, const QORV_BLOCK *pBlock);
// Writes the record on every disk of the space. 0 or -1.
int QORVSpaceBlockSet(const SPACE_INFO *pSpace, const QORV_BLOCK *pBlock);
// Overwrites the block of every disk of the list with zeros. 0 or -1.
int QORVSpaceDiskBlockRemove(PQLIBSZLIST pslDisks);
// Overwrites the block of every disk of the space with zeros. 0 or -1.
int QORVSpaceBlockRemove(const SPACE_INFO *pSpace);
