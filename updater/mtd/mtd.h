// Flash (MTD) device operations of the updater: device information, erase,
// lock state, the RedBoot FIS directory, and the appliance kernel's two
// requests that move a partition and rewrite one FIS directory entry.
//
// Each operation opens the device, issues its request through the platform
// layer, closes the device and logs its own failure; 0 (or a count) on
// success, -1 on failure.
#pragma once

#include <mtd/mtd-user.h>
#include <sys/ioctl.h>

#include <cstddef>
#include <cstdint>

#include "platform.h"

// One entry of the RedBoot FIS directory as it lies on the flash (host byte
// order). The directory is a run of these; the first entry whose first byte
// is 0xFF ends it.
struct FISDirectoryEntry {
    char name[16];
    uint32_t ulFlashBase;
    uint32_t ulMemBase;
    uint32_t ulSize;
    uint32_t ulEntryPoint;
    uint32_t ulDataLength;
    unsigned char abPadding[256 - 16 - 5 * 4 - 2 * 4];
    uint32_t ulDescCksum;
    uint32_t ulFileCksum;
};
static_assert(sizeof(FISDirectoryEntry) == 256, "a FIS directory entry is 256 bytes");

constexpr size_t FIS_ENTRY_SIZE = sizeof(FISDirectoryEntry);

// Argument of the partition-size request: the new start (flash address) and
// size of the partition of the device the request is issued on.
struct PartitionSizeUpdate {
    uint32_t ulStart;
    uint32_t ulSize;
};
static_assert(sizeof(PartitionSizeUpdate) == 8);

// Argument of the FIS-entry request: the entry of that name gets the flash
// base, size and data length given. At most 15 characters of the name are
// used; the rest of the field is zero.
struct FISEntryUpdate {
    char name[16];
    uint32_t ulFlashBase;
    uint32_t ulSize;
    uint32_t ulDataLength;
};
static_assert(sizeof(FISEntryUpdate) == 28);

static_assert(sizeof(mtd_info_user) == 32 && MEMGETINFO == 0x80204D01UL && MEMERASE == 0x40084D02UL &&
                  MEMLOCK == 0x40084D05UL && MEMUNLOCK == 0x40084D06UL,
              "the MTD requests of the appliance kernel");
static_assert(PLAT_MTD_SET_PARTITION == 0x40084D16UL && PLAT_MTD_SET_FIS_ENTRY == 0x401C4D17UL);

int QORVMTDGetDeviceInfo(const char *szDevPath, void *pBuf, size_t cbBuf);
int QORVMTDErasePartition(const char *szDevPath);
// fLock 1 locks the whole device; any other value unlocks it.
int QORVMTDILock(const char *szDevPath, int fLock);
int QORVMTDUnlockPartition(const char *szDevPath);
// Reads the FIS directory of szDevPath. With pBuf null only counts; else
// copies the entries into pBuf (cbBuf bytes). *pcbOut gets 256 x count.
int QORVMTDGetPartitionInfo(const char *szDevPath, void *pBuf, size_t cbBuf, size_t *pcbOut);
int QORVMTDModifyPartitionSize(const char *szDevPath, uint32_t ulStart, uint32_t ulSize);
int QORVMTDModifyFISEntry(const char *szDevPath, const FISEntryUpdate *pstEntry);
