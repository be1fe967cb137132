// Shared by the flash write, backup and rollback: names of the saved
// partitions, the progress of stage 'P' and the file-device copies.
#include "flash_patch_internal.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "flash_patch.h"
#include "platform.h"
#include "updater.h"

namespace
{

// The last value written by FlashWriteProgress; -1 before the first.
int gnLastProgress = -1;

// How far an image is read ahead, at least: a whole number of chunks.
constexpr size_t kReadAhead = size_t{128} * 1024;

} // namespace

std::string FlashEntryName(const FISDirectoryEntry &entry)
{
    // The field may fill its whole width with no terminator, so strnlen bounds the name at
    // sizeof(entry.name).
    return std::string(entry.name, strnlen(entry.name, sizeof(entry.name)));
}

std::string FlashBackupDir()
{
    return std::string(gszUpdaterPath) + "/" UPDT_BACKUP_DIR;
}

std::string FlashBackupPath(const std::string &szEntryName)
{
    return FlashBackupDir() + "/" UPDT_BACKUP_PREFIX + szEntryName;
}

void FlashWriteProgress(bool fForce)
{
    // With no total the value stays at 60; otherwise done is capped at the total, keeping the
    // value in 60..100: done 50 of total 200 gives 60 + 50 x 40 / 200 = 70.
    int value = 60;
    if (gullProgressTotal > 0) {
        uint64_t done = gullProgressDone < gullProgressTotal ? gullProgressDone : gullProgressTotal;
        value = 60 + static_cast<int>(done * 40 / gullProgressTotal);
    }
    // gnLastProgress is shared by every caller, so a forced write also sets what later unforced
    // calls compare against.
    if (!fForce && value == gnLastProgress) {
        return;
    }
    gnLastProgress = value;
    UPDTSetProgress('P', value);
}

ssize_t FlashReadFull(int fd, bool fDevice, void *p, size_t cb)
{
    auto *pb = static_cast<unsigned char *>(p);
    size_t done = 0;
    while (done < cb) {
        ssize_t got = fDevice ? PLATRead(fd, pb + done, cb - done) : read(fd, pb + done, cb - done);
        // An interrupted read is retried, and a zero read ends the loop, so a count below cb means
        // the input ended; an error drops the bytes already read and returns -1.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool FlashWriteAll(int fd, bool fDevice, const void *p, size_t cb)
{
    const auto *pb = static_cast<const unsigned char *>(p);
    while (cb > 0) {
        ssize_t put = fDevice ? PLATWrite(fd, pb, cb) : write(fd, pb, cb);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes no bytes would loop forever, so it fails with errno set to ENOSPC; a
        // partial write moves on and writes the rest.
        if (put <= 0) {
            if (put == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        pb += put;
        cb -= static_cast<size_t>(put);
    }
    return true;
}

bool FlashCopyStream(int fdFrom, bool fFromDevice, int fdTo, bool fToDevice, size_t cbChunk, uint64_t &ullCopied)
{
    ullCopied = 0;
    // Each read fills the whole buffer unless the input ends, so only the last block is short; the
    // read after it returns 0 and the copy ends with true.
    std::vector<unsigned char> chunk(cbChunk);
    for (;;) {
        ssize_t got = FlashReadFull(fdFrom, fFromDevice, chunk.data(), chunk.size());
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!FlashWriteAll(fdTo, fToDevice, chunk.data(), static_cast<size_t>(got))) {
            return false;
        }
        ullCopied += static_cast<uint64_t>(got);
    }
}

// cbBuf rounds 128 KiB up to whole chunks, so a full buffer splits into whole chunks: 16384 gives
// 131072, 3 gives 131073. buf is null when allocation fails, which Ready reports.
FlashChunkReader::FlashChunkReader(int fdFile, size_t cbChunkSize)
    : fd(fdFile), cbChunk(cbChunkSize), cbBuf((kReadAhead + cbChunkSize - 1) / cbChunkSize * cbChunkSize),
      buf(new (std::nothrow) unsigned char[cbBuf])
{
}

ssize_t FlashChunkReader::Next(const unsigned char *&p)
{
    if (off == cbHave) {
        // A short fill marks the end, so the file is not read again; a fill of exactly cbBuf reads
        // once more and gets 0.
        if (fEnd) {
            return 0;
        }
        ssize_t got = FlashReadFull(fd, false, buf.get(), cbBuf);
        if (got < 0) {
            return -1;
        }
        cbHave = static_cast<size_t>(got);
        off = 0;
        fEnd = cbHave < cbBuf;
        if (cbHave == 0) {
            return 0;
        }
    }
    size_t cb = cbHave - off < cbChunk ? cbHave - off : cbChunk;
    p = buf.get() + off;
    off += cb;
    return static_cast<ssize_t>(cb);
}

void FlashLogLengthMismatch(const char *szFile, int line, const char *szFunc, const char *szPath, uint64_t ullGot,
                            uint64_t ullLength)
{
    // errno is taken once so the number and its text in the line agree.
    int err = errno;
    syslog(LOG_ERR, "%s:%d(%s) read file [%s] only %lld bytes, %lld bytes needed: (%d) %s.", szFile, line, szFunc,
           szPath, static_cast<long long>(ullGot), static_cast<long long>(ullLength), err, strerror(err));
}
