// What the space enumeration is made of: the completed copy of a space read
// from the map (live arrays, volume group, size, kind, health, where its
// disks sit), the spaces the storage manager is building, and the rules
// that merge the two; and the pieces of the map writer (the map's text,
// safe file replacement) and of discovery.
#pragma once

#include <string>

#include "qorv_space.h"
#include "qorv_spaceblock.h"
#include "qorv_spacebuild.h"

namespace space
{

// A completed copy of a space of the map: its live arrays (with the map's
// UUIDs), its group record when blWithVg is set, size, kind, health and
// container type. Null when it cannot be made (logged).
SPACE_INFO *SpaceInfoFill(const SPACE_INFO *pParsed, bool blWithVg);
// A copy of a group record with every logical volume sized from its
// device-mapper node. Null on failure.
LVM_VG_INFO *SpaceLvmInfoDup(const LVM_VG_INFO *pVgInfo);
// A copy of a completed space with its arrays but without group record,
// for a volume or target cut from a pool. Null on failure.
SPACE_INFO *SpaceInfoDupWithoutVg(const SPACE_INFO *pSpace);
// True when a member of one of the space's arrays lies on partition nPart.
bool SpaceHasPartitionNum(const SPACE_INFO *pSpace, int nPart);
// Whether a building space and a result space are the same space, decided
// by the building space's type: volumes and targets by reference, pools by
// path, no other type ever.
bool SpaceInfoIsSame(const SPACE_INFO *pBuilding, const SPACE_INFO *pSpace);

// A space for a build task of the storage manager, with its progress and,
// for a job that builds an array, that array as the task describes it.
// Null when it cannot be made (logged).
SPACE_INFO *BuildingSpaceMake(const SPACE_BUILD_TASK *pTask);
// Shows the building spaces on the result: their build state on the same
// spaces of the result, and the spaces being made that the result lacks
// appended to it. The building chain is consumed.
void BuildingSpacesMerge(SPACE_INFO **ppResult, SPACE_INFO *pBuilding);

// The space map's text, as the map (mode 1) or a history copy that also
// lists the member disks of every array (mode 2).
enum : int {
    SPACE_MAP_MODE_MAP = 1,
    SPACE_MAP_MODE_HISTORY = 2,
};
struct SpaceMapWriter {
    std::string szText;
    int nMode;
};
// Writes one element of a logical volume ("volume" or "iscsitrg" lines) at
// a depth with its reference and path.
typedef void (*SpaceMapElementWriter)(SpaceMapWriter *pWriter, int nDepth, const char *szReference, const char *szPath);
// Calls pfnWrite with the reference and path of every logical volume of
// the chain whose kind is nKind, in chain order.
void SpaceLvForEachKind(SpaceMapWriter *pWriter, int nDepth, int nKind, SpaceMapElementWriter pfnWrite,
                        const LVM_VG_INFO *pVgInfo, const LVM_LV_INFO *pLvList);
// Appends the text of the whole map of the chain to the writer.
void SpaceMapTextWrite(SpaceMapWriter *pWriter, const SPACE_INFO *pList);
// A text as an attribute value: the XML specials escaped, so no name from
// a disk or a peer can close the attribute or open an element.
std::string SpaceXmlEscape(const char *szText);
// Replaces a file of a root-owned folder with the text: written to
// "<file>.tmp" created exclusively with mode 0644 (a file or link left at
// that name is removed first, never followed), synced and renamed over the
// file. On failure *pszStep names the failed step ("fopen", "rename") and
// errno is kept; the temporary file is removed.
bool SpaceFileReplace(const std::string &szPath, const std::string &szText, const char **pszStep);

// Discovery's pieces.

// Appends a meta record with the space's path and the block's reuse
// identifier and description. 0 or -1.
int SpaceMapMetaCollect(const SPACE_INFO *pSpace, const QORV_BLOCK *pBlock, SPACE_META **ppMetaList);
// 1 when a space of the chain has the path, else 0 (also for null).
int SpaceListContains(SPACE_INFO *pList, const char *szPath);
// A space the previous map knew over the array and the chain being built
// does not hold yet: the first pool with the array (its reference set back
// to "@storage_pool"), else the first volume or target of its own with it.
// 1 with the space in *ppSpace (the caller's), 0 when none, -1 when the
// current spaces cannot be listed.
int SpaceMapKnownSpaceTake(const RAID_INFO *pRaid, SPACE_INFO *pChain, SPACE_INFO **ppSpace);

} // namespace space
