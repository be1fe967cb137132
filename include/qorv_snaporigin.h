// The snapshot-origin layer (SNAPSHOT_ORG, the top of a space's stack): a
// device-mapper "snapshot-origin" target over a volume's device, so that
// snapshots can be taken of the volume. The device of /volume<N> is
// "/dev/mapper/vol<N>-origin"; it is made and removed with "/sbin/dmsetup".
// The setting "enable_snapshot_origin" of "/etc/qorvinfo.conf" records
// whether the system wants an origin on every volume.
#pragma once

#include <cstddef>

#include "qorv_space.h"
#include "qorv_vspace.h"

#define SNAPSHOT_ORIGIN_DMSETUP "/sbin/dmsetup"
// Present once the stale origin nodes of an earlier boot have been cleared.
#define SNAPSHOT_ORIGIN_INIT_MARKER "/tmp/snap-origin-module-init"

// Switching the origin on or off for every volume, or for one space.
// 0 when at least one volume got an origin (or there are none), else -1 with
// "enable_snapshot_origin" back at "no".
int QORVSpaceSnapshotOriginEnableAll();
// 0 (failures are logged and the walk goes on), or -1 without a space list.
int QORVSpaceSnapshotOriginDeleteAll();
int QORVSpaceSnapshotOriginCreate(SPACE_INFO *pSpace);
int QORVSpaceSnapshotOriginDelete(SPACE_INFO *pSpace);
// -1 always.
int QORVSpaceSnapshotOriginNoop();

// The layer's slots of the layer table.
int SnapshotOrigin_Create(VSPACE_OP_ARG *pArg, char *szDev, size_t cbDev);
int SnapshotOrigin_Load(VSPACE_OP_ARG *pArg, char *szDev, size_t cbDev);
int SnapshotOrigin_Delete(VSPACE_OP_ARG *pArg);
int SnapshotOrigin_UnLoad(VSPACE_OP_ARG *pArg);
int SnapshotOrigin_Resize(VSPACE_RESIZE_ARG *pArg);
int SnapshotOrigin_Status(VSPACE_OP_ARG *pArg, int *pblAlive);
int SnapshotOrigin_Init(int nKind);
int SnapshotOrigin_Match(VSPACE_MATCH_ARG *pArg);
int SnapshotOrigin_Support();
int SnapshotOrigin_ConfSearch(VSPACE_OP_ARG *pArg, void **ppFound);
void *SnapshotOrigin_ConfGet();
void SnapshotOrigin_ConfFree(void *pConf);

// The steps the slots are built from.
// "vol<N>-origin" for a reference "/volume<N>" with N of 1 or more, and its
// device "/dev/mapper/vol<N>-origin": heap strings (QLIBCStrFree), or null.
char *SnapshotOriginNameGet(const char *szReference);
char *SnapshotOriginDevPathGet(const char *szReference);
// The size of the device in 512-byte sectors; 0 when it cannot be read.
long long SnapshotOriginSectorsGet(const char *szDevice);
// Makes the origin over szUnder; its path goes to szOut. 0 or -1.
int SnapshotOriginDmCreate(const char *szUnder, const char *szReference, char *szOut, size_t cbOut);
// Makes the origin follow the new size of szUnder: reload, suspend,
// resume, stopping at the first failure. 0 (also without an origin) or -1.
int SnapshotOriginDmReload(SPACE_INFO *pSpace, const char *szUnder);
// Removes the origin when szOrigin is the one expected for the reference.
int SnapshotOriginDmRemove(const char *szReference, const char *szOrigin);
// Once per space: an origin already recorded in szSnapOrigin is kept.
int SnapshotOriginDevCreate(SPACE_INFO *pSpace, const char *szUnder);
// Clears szSnapOrigin once the origin is gone; a failure keeps it.
int SnapshotOriginDevRemove(SPACE_INFO *pSpace);
// Records in szSnapOrigin the origin device of every volume of the chain
// whose node exists as a block device.
void SnapshotOriginPathFill(SPACE_INFO *pList);
// Clears the origin nodes of an earlier boot on first use. 0.
int SnapshotOriginModuleInit();
