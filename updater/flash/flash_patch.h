// The flash half of the patch run on units without a boot partition: every
// partition is saved to "b@ckup" in the patch folder before anything is
// written, the planned partitions are written and read back, and a run that
// fails after writing began puts them back from the saved copies.
#pragma once

#include <cstdint>

#include "mtd.h"
#include "updater.h"

// Folder of the saved partitions in the patch folder, one file "mtd_<FIS
// entry name>" per partition holding the whole partition.
#define UPDT_BACKUP_DIR "b@ckup"
#define UPDT_BACKUP_PREFIX "mtd_"

// Chunk sizes of the write, the read-back, the backup and the restore.
constexpr int UPDT_WRITE_CHUNK = 16384;
constexpr int UPDT_VERIFY_CHUNK = 8192;
constexpr int UPDT_BACKUP_CHUNK = 16384;
constexpr int UPDT_RESTORE_CHUNK = 131072;

// Attempts at writing one partition before the patch gives up.
constexpr int UPDT_WRITE_ATTEMPTS = 3;

// Saves every partition of the FIS directory into the backup folder, made
// anew; stage 'P' goes from 30 in steps of 5.
int UPDTBackupOldPartition(const FISDirectoryEntry *pEntries, int nEntries);
// Applies the plan of gPatchInfo: the resize, then for each planned row the
// erase, write and read-back (up to three attempts) and its new FIS entry.
int UPDTDoPatch(const FISDirectoryEntry *pEntries, int nEntries);
// Writes ullLength bytes of a file to a device in chunks of cbChunk bytes;
// the file must hold exactly that many.
int UPDTCopyFile(const char *szSrcPath, const char *szDevPath, uint64_t ullLength, int cbChunk);
// Reads back ullLength bytes from a device and compares them with the file.
int UPDTVerifyFile(const char *szFilePath, const char *szDevPath, uint64_t ullLength, int cbChunk);
// Puts every planned partition back as the FIS directory (read before the
// write) had it: place, size, content and entry.
int UPDTRollBack(const FISDirectoryEntry *pEntries, int nEntries);
// Writes the FIS directory saved in the backup folder back to the device of
// the directory and reads it back, when a complete saved set is there (the
// directory fills the partition and lists its own partition; every partition
// it lists has a device and a saved copy of its size). For a directory on
// the flash that holds no entry or cannot be read. 0, or -1.
int UPDTRestoreFisDirectory(const char *szDevice);
