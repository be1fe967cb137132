// Spaces under construction: while the storage manager creates, grows or
// repairs a space, each of its running jobs keeps a task file
// "/tmp/space/space_building_<pid>_<n>" in key=value form. They are read
// into SPACE_BUILD_TASK records so the space enumeration can show those
// spaces with their step and progress; the file of a job whose process is
// gone is removed.
//
// Beside them, two facts the enumeration needs of a space's devices: the
// size of a block device and where a list of disks sits (internal bays, an
// expansion unit, or both).
#pragma once

#include <cstdint>

#include "qlib_szlist.h"

#define SPACE_BUILD_DIR "/tmp/space"

enum : int {
    SPACE_BUILD_PATH_SIZE = 257,
    SPACE_BUILD_POOL_PATH_SIZE = 128,
};

// One running job of the storage manager, a node of a chain; one heap
// block each, with its two lists. A key missing from the task file leaves
// its field 0 or empty.
struct SPACE_BUILD_TASK {
    int nPid;                                    // "pid": process id of the job
    int nSpaceType;                              // "space_type" (SPACE_TYPE_*)
    int nDeviceType;                             // "device_type": device kind of the space built (SPACE_KIND_*)
    int nBuildTask;                              // "build_task": the kind of job
    int nStep;                                   // "step": the job's current step
    char szPath[SPACE_BUILD_PATH_SIZE];          // "path": the reference, or a pool's path
    PQLIBSZLIST pslBuildingDevices;              // "building_devices", split at ","
    PQLIBSZLIST pslDisks;                        // "disks" of the array built, split at ","
    char szPoolPath[SPACE_BUILD_POOL_PATH_SIZE]; // "pool_path": the pool the space is built in
    int nRaidLevel;                              // "raid_level": level bit of that array
    int blAddSpare;                              // "is_add_spare": the last disk is added as a spare
    SPACE_BUILD_TASK *pNext;
};

// Where a list of disks sits: nType is SPACE_CONTAINER_ALL (1, both kinds),
// SPACE_CONTAINER_INTERNAL (2) or SPACE_CONTAINER_EUNIT (4).
struct SPACE_DISK_CONTAINER {
    int nType;
    int nInternal; // disks in internal bays
    int nEunit;    // disks of an expansion unit
};

// Reads every task file of a running job into *ppList, which must hold
// null; removes the files of jobs that are gone. 0 with the list (empty
// without tasks or without "/tmp/space"), or -1.
int QORVSpaceBuildFileGet(SPACE_BUILD_TASK **ppList);
// A zeroed task with its two empty lists, or null.
SPACE_BUILD_TASK *QORVSpaceBuildFileObjectAlloc();
// Frees every task of the chain with its lists; null is allowed.
void QORVSpaceBuildFileObjectFree(SPACE_BUILD_TASK *pList);
// An empty list gets the task as its head; any other gets it right behind
// the head. 0, or -1 (0x0D00).
int QORVSpaceBuildFileObjectPush(SPACE_BUILD_TASK **ppList, SPACE_BUILD_TASK *pTask);

// The size in bytes of a block device. 0, or -1 (0x0D00, 0x0900 when it
// cannot be opened).
int QORVSpaceDeviceSizeGet(const char *szDevPath, uint64_t *pullSize);
// Where the disks of the list sit. 0, or -1 (bad arguments, or no disk of
// either kind in the list).
int QORVSpaceDiskListContainerType(PQLIBSZLIST pslDisks, SPACE_DISK_CONTAINER *pResult);
