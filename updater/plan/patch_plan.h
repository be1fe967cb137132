// Flash patch planning: the fixed patch tables and partition-device tables
// of the three layouts, and the plan that says, before the flash is
// touched, which partition gets which image, how many erase blocks it
// needs, and which partitions move when an image outgrows its partition.
#pragma once

#include <cstddef>

#include "mtd.h"
#include "updater.h"

#define UPDT_PART_BOOT_LOADER "RedBoot"
#define UPDT_PART_FIS_DIRECTORY "FIS Directory"
#define UPDT_BOOT_LOADER_FILE "RedBoot.msys"
#define UPDT_BOOT_LOADER_DEVICE "/dev/mtd0"
// A copy of the boot-loader image padded for comparison with the flash.
#define UPDT_IMAGE_BUFFER "/tmp/imgbuff.tmp"

// Fixed data, each ended by a row with a null name.
extern const UPDTPatchInfo gBootPatchTable[3 + 1];
extern const UPDTPatchInfo gJuniorPatchTable[6 + 1];
extern const UPDTPatchInfo gStandardPatchTable[8 + 1];
extern const PartitionDeviceEntry gJuniorPartitionDevices[6 + 1];
extern const PartitionDeviceEntry gStandardPartitionDevices[8 + 1];

// Plans the run's patch-entry table (gPatchInfo, gnPatchEntries rows) over
// the FIS directory; sets gEraseBlockSize.
int UPDTInitPatchInfo(const FISDirectoryEntry *pEntries, int nEntries);
// Fills a row from its FIS entry as one that is not written.
int UPDTPatchInfoFromFIS(UPDTPatchInfo *pRow, const FISDirectoryEntry *pEntry);
int UPDTHasNegativeBalance(const UPDTPatchInfo *pRows, int nRows);
// Moves erase blocks to rows with a negative balance from the movable row
// with the most to spare, and shifts the partitions behind.
int ErrUPDTAdjustPartitionSize(UPDTPatchInfo *pRows, int nRows);
int UPDTIsFixedPartition(const char *szName);
int GetIdxByName(const char *szName, const FISDirectoryEntry *pEntries, int nEntries);
const char *SzUPDTGetDeviceByName(const char *szName);
// The cksum CRC and size of a file, as text.
int UPDTGetCksum(const char *szPath, char *szCrc, size_t cbCrc, char *szSize, size_t cbSize);
