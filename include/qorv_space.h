// Storage spaces: the pieces of storage that carry data (a volume, an
// iSCSI target, a storage pool holding several of them, an SSD cache, a
// space set up but not yet used). A space is one SPACE_INFO node of a
// chain; the system keeps the list of its spaces in the space map
// "/tmp/space/space_mapping.xml", which QORVSpaceMapFileParse reads.
//
// Callers select spaces with a SPACE_FILTER; every member is optional.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qorv_lvm.h"
#include "qorv_raid.h"

// The space map the system reads and writes.
#define SPACE_MAP_FILE "/tmp/space/space_mapping.xml"

// Space types (SPACE_INFO.nType), powers of two so callers can select
// several with a mask.
enum : int {
    SPACE_TYPE_VOLUME = 1,    // szReference: "/volume<N>"
    SPACE_TYPE_ISCSI = 2,     // szReference: the target's name
    SPACE_TYPE_POOL = 4,      // szReference: "@storage_pool"
    SPACE_TYPE_SSD_CACHE = 8, // szReference: the cache's name
    SPACE_TYPE_UNUSED = 16,   // szReference: "@unused"
};
// The spaces of their own kind as opposed to pools: volumes, iSCSI
// targets, SSD caches and unused spaces.
enum : unsigned {
    SPACE_TYPE_MASK_NOT_POOL = SPACE_TYPE_VOLUME | SPACE_TYPE_ISCSI | SPACE_TYPE_SSD_CACHE | SPACE_TYPE_UNUSED
};

// How a space is built on the disks (SPACE_INFO.nKind), set by the
// enumeration; 0 until then.
enum : int {
    SPACE_KIND_VG_UNEQUAL = 1, // a group over arrays, one with a member on partition 5
    SPACE_KIND_SIMPLE = 2,     // one array, a group of plain arrays, or a boot or unknown disk's device
    SPACE_KIND_DISK = 3,       // a single disk device
    SPACE_KIND_MD_ABOVE_100 = 4,
    SPACE_KIND_MD_MIXED_100 = 5,
    SPACE_KIND_VG_MULTI = 6, // a group over several arrays, one with a member on partition 3
};

// SPACE_BUILD_STATUS.nState flags.
enum : int {
    SPACE_STATE_RAID_CRASHED = 1,
    SPACE_STATE_RAID_DEGRADED = 2, // degraded and not resyncing
    SPACE_STATE_VG_CRASHED = 4,
    SPACE_STATE_BUILDING = 8, // a build task 3 or 14 works on it
};

// SPACE_BUILD_STATUS.nStatusKind.
enum : int {
    SPACE_STATUS_IDLE = 1,
    SPACE_STATUS_RESYNC = 2,
    SPACE_STATUS_TASK = 3,
};

// SPACE_INFO.nContainerType.
enum : int {
    SPACE_CONTAINER_ALL = 1, // internal disks and disks of an expansion unit
    SPACE_CONTAINER_INTERNAL = 2,
    SPACE_CONTAINER_EUNIT = 4,
};

enum : int {
    SPACE_PATH_SIZE = 128,
    SPACE_REFERENCE_SIZE = 257,
};

struct SPACE_BUILD_STATUS {
    int nState;       // SPACE_STATE_* flags
    int nStatusKind;  // SPACE_STATUS_*
    int nBuildTask;   // the task's "build_task"; for a resync 12 (raid1) or 13 (raid5, 6, 10); -1 when nothing runs
    int nStep;        // the task's "step"
    uint64_t ullDone; // progress, in the unit of the step
    uint64_t ullTotal;
    int nPid; // process id of the build task
};

// One space, a node of a chain; one heap block each, released for the
// whole chain with QORVSpaceInfoFree.
struct SPACE_INFO {
    char szPath[SPACE_PATH_SIZE];           // /dev/mdN, /dev/vgN, /dev/vgN/<volume> or a disk device
    char szReference[SPACE_REFERENCE_SIZE]; // by type, see SPACE_TYPE_*
    char szDevice[SPACE_PATH_SIZE];         // container device: szPath, or the pool's path for a volume in a pool
    char szSnapOrigin[SPACE_PATH_SIZE];     // snapshot-origin layer device
    char szTopDevice[SPACE_PATH_SIZE];      // topmost virtual-layer device
    int nKind;                              // SPACE_KIND_*
    SPACE_BUILD_STATUS stBuild;
    int nContainerType;   // SPACE_CONTAINER_*, 0 when not set
    int nType;            // SPACE_TYPE_*
    int nRedundancy;      // kind 1: 1 (raid5, raid1), 2 (raid6); 0 otherwise
    uint64_t ullSize;     // bytes
    LVM_VG_INFO *pVgInfo; // shared by reference count; null without LVM
    RAID_LIST *pRaidList; // the space's arrays
    SPACE_INFO *pNext;
};

// What a caller selects; zeroed by the caller, a null member does not
// restrict. A space passes when it passes every member that is set.
struct SPACE_FILTER {
    const char *szVolPath;   // type 1, 2 or 8 with this szReference
    const char *szSpacePath; // szPath
    const char *szDisk;      // a member disk
    const char *szPoolPath;  // its group's path
    const char *szUuid;      // its group's UUID
    const char *szRaidPath;  // one of its arrays
    const char *szDevice;    // szDevice, when that differs from szPath
    int *pnStatusKind;       // stBuild.nStatusKind
    unsigned *pnTypeMask;    // nType has a bit of the mask
};

// The space map's companions: the dated copies of every map written, with
// the member disks of each array ("/etc/space/space_history_<time>.xml",
// the newest 20 kept), and the descriptions and reuse identifiers of the
// spaces ("/tmp/space/space_meta.status").
#define SPACE_TMP_DIR "/tmp/space"
#define SPACE_MAP_TMP_FILE "/tmp/space/space_mapping.xml.tmp"
#define SPACE_META_FILE "/tmp/space/space_meta.status"
#define SPACE_HISTORY_DIR "/etc/space"

enum : int {
    SPACE_META_DESC_SIZE = 512,
    SPACE_REUSE_ID_SIZE = 128,
    SPACE_HISTORY_KEEP = 20,
};

// The description and reuse identifier of one space (or of one volume of
// a pool: szPath is then "<pool path>/volume_<n>"); a chain of heap blocks.
struct SPACE_META {
    char szPath[SPACE_PATH_SIZE];
    char szReuseSpaceId[SPACE_REUSE_ID_SIZE];
    char szDesc[SPACE_META_DESC_SIZE];
    SPACE_META *pNext;
};

// A zeroed record, or null.
SPACE_META *SpaceMetaAlloc();
// Appends pMeta at the tail of *ppList. 0, or -1 (0x0D00).
int QORVSpaceMetaPush(SPACE_META **ppList, SPACE_META *pMeta);
// Frees the chain; null is allowed.
void SpaceMetaFree(SPACE_META *pList);

// Writes the chain as the space map (replaced by rename, so readers see
// the old map or the new one), then its dated history copy, prunes the
// history to the newest 20 and writes the meta file, all under the "space"
// lock file. 0 when the map and its copy were written, else -1.
int QORVSpaceMapFileWrite(const SPACE_INFO *pList, const SPACE_META *pMetaList);
// Replaces "/tmp/space/space_meta.status" with the chain. 0 or -1.
int QORVSpaceMetaDump2File(const SPACE_META *pMetaList);
// Makes "/tmp/space" (0755) unless it is there as a folder of root's own
// that no one else may write; a link, file or empty folder of another user
// in its place is replaced. 0, or -1 when it cannot be made so.
int QORVSpaceTmpFolderCreate();

// Discovery: the space map rebuilt from what the disks say. The md arrays
// the kernel runs are joined into spaces by the super blocks of their
// member disks, volume groups completed from vgs and the pool meta stores,
// and spaces the previous map knew are kept where an array cannot speak
// for itself. Returns the number of spaces written, or -1 (the map then
// stays as it was).
int QORVSpaceMapFileDump();

struct QORV_BLOCK;

// What a logical volume of a storage pool is named from.
struct SPACE_POOL_LV_CONTEXT {
    const QORV_BLOCK *pBlock; // the pool's super block (needed for "lv")
    const char *szLvName;     // "volume_1", "iscsi_0", "lv", "qorv_vg_reserved_area"
    const char *szVgPath;     // "/dev/vg1"
};
// What lives on a logical volume, from its name: "volume_<n>" is the
// volume "/volume<n>" (kind 1), "iscsi_<n>" the target named under that
// key in the pool's meta store (kind 2), "lv" the space of the super block
// (its type and reference); "qorv_vg_reserved_area" gives 0 and sets
// nothing. 0, or -1 for an unknown name, a target without a stored name or
// a reference that does not fit.
int QORVSpacePoolLvNameParse(const SPACE_POOL_LV_CONTEXT *pContext, char *szReference, size_t cbReference, int *pnKind);

struct SPACE_POOL_LV_REFERENCE {
    const char *szReference; // "/volume1", "lv" or a target's name
    const char *szVgPath;    // the pool; needed for a target
};
// The reverse: the logical-volume name for a reference. A target already
// stored in the pool's meta store keeps its key; a new one gets the first
// "iscsi_<n>" (0 to 999) no logical volume of the pool bears. 0 or -1.
int QORVSpacePoolLvNameGet(const SPACE_POOL_LV_REFERENCE *pReference, char *szBuf, size_t cbBuf);

// A zeroed space, or null.
SPACE_INFO *QORVSpaceInfoAlloc();
// Frees the chain from pSpace on: each node's hold on its group record,
// its arrays and the node. Null is allowed.
void QORVSpaceInfoFree(SPACE_INFO *pSpace);
// Appends pSpace at the tail of *ppList (its pNext cleared unless the
// list was empty). 0, or -1 (0x0D00).
int QORVSpaceInfoPush(SPACE_INFO **ppList, SPACE_INFO *pSpace);
// Unlinks pSpace from the chain and clears its pNext: the space, or null
// when it is not in the chain or an argument is null.
SPACE_INFO *QORVSpaceSplitFromList(SPACE_INFO **ppList, SPACE_INFO *pSpace);
// 1 with the first space that passes the filter in *ppFound (when given;
// it stays in the chain), 0 when none does (*ppFound null), -1 for a null
// filter.
int QORVSpaceInfoSearch(SPACE_INFO *pList, const SPACE_FILTER *pFilter, SPACE_INFO **ppFound);
// 1 when the space passes every member of the filter that is set, else 0
// (also for a null argument).
int QORVSpaceFilterMatch(const SPACE_FILTER *pFilter, const SPACE_INFO *pSpace);
// 1 when an array or the group of the space is crashed or a build task
// works on it (a null space counts as busy); a space that is only degraded
// is not busy.
int QORVSpaceIsBusy(const SPACE_INFO *pSpace);
// The UUID of the space as a new heap string (the caller frees it), or
// null: a disk's path, a logical volume's UUID, its first array's, or for
// a pool its group's.
char *QORVSpaceUuidGet(const SPACE_INFO *pSpace);
// Reads the space map szFile (a name containing ".xml") and appends its
// spaces to *ppList: the number read, 0 when the file does not exist, -1
// when it cannot be read, is no space map, or is not a regular file owned
// by root (the removals of spaces act on what it names).
int QORVSpaceMapFileParse(const char *szFile, SPACE_INFO **ppList);

// Enumeration: the spaces of the map completed with live facts (arrays as
// the kernel runs them, sizes, health, progress), a pool followed by the
// volumes and targets cut from it, the spaces the storage manager is
// building, and the layer devices of each. The chain is new for every call
// and the caller's (QORVSpaceInfoFree).
//
// The spaces that pass the filter (null or all members null: every space)
// go into *ppList, which must hold null; the number of them, or -1 when
// the map or the task folder cannot be read.
int QORVSpaceInfoEnum(const SPACE_FILTER *pFilter, SPACE_INFO **ppList);
// The spaces whose type has a bit of uTypeMask.
int QORVSpaceInfoEnumByType(unsigned uTypeMask, SPACE_INFO **ppList);
// 1 with the spaces whose path is szSpacePath (or that stand under that
// layer device) in *ppList, 0 when there is none, -1 on failure.
int QORVSpaceInfoGet(const char *szSpacePath, SPACE_INFO **ppList);

// Deletion: a space taken apart from the top down, its virtual layers
// first, then the logical volume that carries it inside a pool, or its own
// volume group, md arrays and super blocks; the space map is rebuilt from
// the disks afterwards. A step that fails stops the deletion and leaves
// everything after it in place.

// Deletes the space whose path is szSpacePath. 0 (also when there is no
// such space), or -1.
int QORVSpaceDelete(const char *szSpacePath);
// The same as QORVSpaceDelete.
int QORVSpaceRemove(const char *szSpacePath);
// Deletes one space of the list. 0 or -1.
int SpaceDeleteOne(SPACE_INFO *pSpace);
// Removes the logical volume of a volume or target of the pool szPoolPath
// and its pool meta record, under the storage manager's volume-group lock.
// 0, or -1 (also when the logical volume may still exist).
int QORVSpacePoolLvDelete(const char *szPoolPath, const SPACE_INFO *pSpace);
