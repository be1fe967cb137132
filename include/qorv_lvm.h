// LVM as the storage code sees it: storage pools are volume groups named
// "vg" and a number (/dev/vg1), built over md arrays, whose logical volumes
// carry the pool's volumes and iSCSI targets. The records below are filled
// from what the LVM tools print (vgs, pvs, lvs); the removal functions take
// logical volumes, groups, physical volumes and device-mapper entries away.
//
// Every tool runs from an argument vector by its full path ("/sbin/vgs"),
// never through a shell. None of these functions takes a lock: callers hold
// the storage-manager lock of the volume group where they need one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qlib_szlist.h"

enum : int {
    LVM_VG_NAME_SIZE = 64,
    LVM_VG_PATH_SIZE = 128,
    LVM_UUID_SIZE = 256,
    LVM_LV_NAME_SIZE = 128,
    LVM_LV_PATH_SIZE = 257,
    LVM_MAPPER_DEV_SIZE = 269,
    LVM_REFERENCE_SIZE = 1024,
    LVM_PV_NAME_SIZE = 128,
    LVM_PATH_LV_NAME_SIZE = 257,
};

// What lives on a logical volume (LVM_LV_INFO.nKind).
enum : int {
    LVM_LV_KIND_VOLUME = 1,
    LVM_LV_KIND_ISCSI = 2,
};

// LVM_VG_INFO.nStatus.
enum : int {
    LVM_VG_STATUS_CRASHED = 0,
    LVM_VG_STATUS_NORMAL = 1,
};

// One logical volume, a node of a chain (one heap block each).
struct LVM_LV_INFO {
    char szName[LVM_LV_NAME_SIZE];
    char szPath[LVM_LV_PATH_SIZE];         // group path, "/" and name
    char szUuid[LVM_UUID_SIZE];            // filled from vgs only
    char szMapperDev[LVM_MAPPER_DEV_SIZE]; // "/dev/mapper/<group>-<name>", from the space map only
    char szReference[LVM_REFERENCE_SIZE];  // the volume path or iSCSI target name, from the space map
    int nKind;                             // LVM_LV_KIND_*, 0 when read from vgs
    uint64_t ullSize;                      // bytes
    LVM_LV_INFO *pNext;
};

// The volume group of a space. Shared by reference count: several spaces
// may hold one record; QORVLvmVgInfoFree drops one holder.
struct LVM_VG_INFO {
    int nRefCount;                 // holders; 0 and 1 both mean one
    char szName[LVM_VG_NAME_SIZE]; // "vg1"
    char szPath[LVM_VG_PATH_SIZE]; // "/dev/vg1"
    char szUuid[LVM_UUID_SIZE];
    int nDesignedPvCount;  // physical volumes the group was designed with
    uint64_t ullTotalSize; // bytes
    uint64_t ullFreeSize;
    uint64_t ullPeSize;     // extent size in bytes
    int nStatus;            // LVM_VG_STATUS_*
    PQLIBSZLIST pslPvNames; // paths of the physical volumes (the md arrays)
    LVM_LV_INFO *pLvList;
};

// A volume group as vgs reports it (one heap block).
struct LVM_VG_SB {
    char szName[LVM_VG_NAME_SIZE]; // vg_name
    char szPath[LVM_VG_PATH_SIZE]; // "/dev/" + vg_name
    char szUuid[LVM_UUID_SIZE];    // vg_uuid
    uint64_t ullSize;              // vg_size in bytes
    uint64_t ullFree;              // vg_free in bytes
    uint64_t ullExtentSize;        // vg_extent_size in bytes
    PQLIBSZLIST pslPvNames;        // pv_name of each physical volume
    LVM_LV_INFO *pLvList;          // name, path, UUID and size of each logical volume
};

// A chain of groups: one node per record.
struct LVM_VG_SB_LIST {
    LVM_VG_SB *pInfo;
    LVM_VG_SB_LIST *pNext;
};

// A physical volume as pvs reports it (one heap block).
struct LVM_PV_SB {
    char szPvName[LVM_PV_NAME_SIZE]; // pv_name
    char szVgPath[LVM_VG_PATH_SIZE]; // "/dev/" + vg_name, only when vg_name begins with "vg"
    char szVgUuid[LVM_UUID_SIZE];    // vg_uuid
    int nPvCount;                    // pv_count
};

// A chain of physical volumes, newest first.
struct LVM_PV_SB_LIST {
    LVM_PV_SB *pInfo;
    LVM_PV_SB_LIST *pNext;
};

// What QORVLvmVgSbListSearch looks for; either text may be null.
struct LVM_VG_SB_KEY {
    const char *szUuid;   // the group's UUID
    const char *szPvName; // one of its physical volumes
};

// A parsed group or logical-volume path ("/dev/vg2", "/dev/vg2/volume_1").
struct LVM_PATH {
    int nVg;                              // the group number
    char szVgPath[LVM_VG_PATH_SIZE];      // "/dev/vg2"
    char szVgName[LVM_VG_NAME_SIZE];      // "vg2"
    char szLvName[LVM_PATH_LV_NAME_SIZE]; // "volume_1", empty for a group path
};

// Records.

// A zeroed record with an empty physical-volume list, or null.
LVM_VG_INFO *QORVLvmVgInfoAlloc();
// Drops one holder: decrements a count of 2 or more, else frees the
// record with its lists. Null is allowed.
void QORVLvmVgInfoFree(LVM_VG_INFO *pVgInfo);
// A zeroed node, or null.
LVM_LV_INFO *QORVLvmLvInfoAlloc();
// Appends pLvInfo at the tail of *ppList (its pNext cleared). 0, or -1
// (0x0D00) for a null argument.
int QORVLvmLvInfoListAppend(LVM_LV_INFO **ppList, LVM_LV_INFO *pLvInfo);
// A deep copy of the chain in the same order, or null (0x0200) when an
// allocation fails. Null for an empty chain.
LVM_LV_INFO *QORVLvmLvInfoListDup(const LVM_LV_INFO *pList);
void QORVLvmLvInfoListFree(LVM_LV_INFO *pList);
// A zeroed record with an empty physical-volume list, or null.
LVM_VG_SB *QORVLvmVgSbAlloc();
// Frees the record with its lists; null is allowed.
void QORVLvmVgSbFree(LVM_VG_SB *pVgSb);
// Frees every node and record.
void QORVLvmVgSbListFree(LVM_VG_SB_LIST *pList);
// Puts a record in front of *ppList. 0, or -1 (0x0D00, 0x0200).
int QORVLvmPvSbListPush(LVM_PV_SB_LIST **ppList, LVM_PV_SB *pPvSb);
// Frees every node and record.
void QORVLvmPvSbListFree(LVM_PV_SB_LIST *pList);

// Queries.

// Lists the volume groups vgs reports, with their physical and logical
// volumes, in front of *ppList (in the reverse order of vgs). The number
// of groups listed; 0 without running anything on a model without RAID;
// -1 (nothing listed) when vgs cannot run or a group has no physical
// volume.
int QORVLvmVgSbEnum(LVM_VG_SB_LIST **ppList);
// 1 with the first group whose UUID equals the key's or whose physical
// volumes hold the key's name, 0 (and null) when none does, -1 (0x0D00)
// without a key or a result pointer.
int QORVLvmVgSbListSearch(LVM_VG_SB_LIST *pList, const LVM_VG_SB_KEY *pKey, LVM_VG_SB **ppVgSb);
// Lists the physical volumes pvs reports in front of *ppList. The number
// listed, or -1 (nothing listed).
int QORVLvmPvSbEnum(LVM_PV_SB_LIST **ppList);
// "/sbin/lvm pvscan". 0 when it ends with 0, else -1.
int QORVLvmPvscan();
// "/dev/<group>/<volume>" of the first logical volume on the physical
// volume szDev (its pv_name exactly). 0, or -1 when it carries none, on a
// bad argument or a buffer too small (0x0100).
int QORVLvmGetLvpath(const char *szDev, char *szBuf, size_t cbBuf);
// The UUID of a logical volume, as lvs prints it. 0, or -1: a bad
// argument (0x0D00), lvs not running, no UUID printed, a buffer too small.
int QORVLvmLvUuidGet(const char *szLvPath, char *szBuf, size_t cbBuf);
// Parses "/dev/vg<N>" or "/dev/vg<N>/<name>" (a name without "/"). 0, or
// -1 (0x0D00) for anything else.
int QORVLvmPathParse(const char *szPath, LVM_PATH *pstPath);

// Removal. Each returns 0, or -1 after logging what failed.

// "lvremove -f <group path>/<name>"; the two must make a logical-volume path.
int QORVLvmLvRemove(const char *szVgPath, const char *szLvName);
// "pvremove -ff -y <physical volume>".
int QORVLvmPvRemove(const char *szPvPath);
// "vgremove -f" of a group path ("/dev/vg<N>"), then its folder removed.
int QORVLvmVgRemove(const char *szVgPath);
// Removes the device-mapper entries of a group ("vg<N>-*" in "/dev/mapper")
// and its folder.
void QORVLvmRemoveDev(const char *szVgPath);
// Removes the group (going on when that fails), then each listed physical
// volume, then the group's device-mapper entries. 0, -1 for a null path.
int QORVLvmRemove(const char *szVgPath, PQLIBSZLIST pslPvs);
// Removes what lies on a physical volume: the snapshot volumes mounted from
// its logical volume (unmounted first), the logical volume, its group and
// the physical volume. 0 also when the device carries no logical volume.
int QORVLvmRmLvpath(const char *szPvDev);
// Removes the appliance's groups ("vg<N>") and the physical volumes of
// them or of no group on the unit's disks, pass after pass until a pass
// removes nothing new. Physical volumes of any other group are left alone.
// 0 when nothing is left to remove, -1 when pvscan or pvs fails or a
// removal keeps failing.
int QORVLvmRemoveAll();
