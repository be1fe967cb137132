// Shared by the flash write, backup and rollback: names of the saved
// partitions, the byte-proportional progress of stage 'P', and the plain
// copies between a file and a device behind the backup and the restore.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "mtd.h"

// The name of a FIS entry (its field need not hold a terminator).
std::string FlashEntryName(const FISDirectoryEntry &entry);
// "<patch folder>/b@ckup" and "<patch folder>/b@ckup/mtd_<name>".
std::string FlashBackupDir();
std::string FlashBackupPath(const std::string &szEntryName);

// Writes 60 + done x 40 / total for stage 'P'. The line is rewritten only
// when the value changes, unless fForce is set: a chunk of a large image
// moves the percentage far less often than once.
void FlashWriteProgress(bool fForce);

// Reads up to cb bytes, going on after short reads until the end; the
// device side goes through the platform layer. The count, or -1 (errno).
ssize_t FlashReadFull(int fd, bool fDevice, void *p, size_t cb);
// Writes all cb bytes; false on an error or a write that takes nothing.
bool FlashWriteAll(int fd, bool fDevice, const void *p, size_t cb);
// Copies everything from fdFrom to fdTo in chunks of cbChunk bytes. Gives
// the bytes copied in ullCopied; false (errno set) when a read or write
// failed.
bool FlashCopyStream(int fdFrom, bool fFromDevice, int fdTo, bool fToDevice, size_t cbChunk, uint64_t &ullCopied);

// Logs an image whose length is not the one the plan counted, with the
// place and name of the caller.
void FlashLogLengthMismatch(const char *szFile, int line, const char *szFunc, const char *szPath, uint64_t ullGot,
                            uint64_t ullLength);
#define FLASH_LOG_LENGTH_MISMATCH(func, path, got, length)                                                             \
    FlashLogLengthMismatch(__FILE_NAME__, __LINE__, (func), (path), (got), (length))

// Hands out an image file in chunks of the caller's size, reading it ahead
// in larger blocks: the device still sees one request per chunk, the file
// far fewer. Every chunk is whole but the last.
struct FlashChunkReader {
    int fd;
    size_t cbChunk;
    size_t cbBuf;
    std::unique_ptr<unsigned char[]> buf;
    size_t cbHave = 0;
    size_t off = 0;
    bool fEnd = false;

    FlashChunkReader(int fdFile, size_t cbChunkSize);
    // False when the buffer could not be allocated.
    bool Ready() const { return buf != nullptr; }
    // The next chunk at p: its size, 0 at the end, -1 (errno) on a failed read.
    ssize_t Next(const unsigned char *&p);
};
