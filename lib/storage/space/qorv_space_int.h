// What the space enumeration is made of: the completed copy of a space read
// from the map (live arrays, volume group, size, kind, health, where its
// disks sit), the spaces the storage manager is building, and the rules
// that merge the two.
#pragma once

#include "qorv_space.h"
#include "qorv_spacebuild.h"

namespace space
{

// Copies a text with its NUL into a field of cbDst bytes; false, with
// nothing copied, when it does not fit.
bool TextCopy(char *szDst, size_t cbDst, const char *szSrc);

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

} // namespace space
