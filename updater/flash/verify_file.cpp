// Reads a written flash partition back and compares it with its image,
// chunk by chunk, moving the progress of stage 'P' with each matching
// chunk. As for the write, an image of another length than the plan
// counted fails the verification. The image is read ahead in larger
// blocks; the device gets one read per chunk.
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "flash_patch.h"
#include "flash_patch_internal.h"
#include "qlib_fd.h"

int UPDTVerifyFile(const char *szFilePath, const char *szDevPath, uint64_t ullLength, int cbChunk)
{
    if (!szFilePath || !szDevPath || ullLength == 0 || cbChunk < 1) {
        return -1;
    }
    FdGuard file(open(szFilePath, O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) {
        syslog(LOG_ERR, "%s:%d(%s) open [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, __func__, szFilePath, errno,
               strerror(errno));
        return -1;
    }
    FdGuard dev(open(szDevPath, O_RDONLY | O_CLOEXEC));
    if (dev.fd < 0) {
        syslog(LOG_ERR, "%s:%d(%s) open [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, __func__, szDevPath, errno,
               strerror(errno));
        return -1;
    }
    // The device buffer has the chunk size, so each image chunk is matched by one device read of
    // the same length.
    FlashChunkReader image(file.fd, static_cast<size_t>(cbChunk));
    std::unique_ptr<unsigned char[]> devChunk(new (std::nothrow) unsigned char[static_cast<size_t>(cbChunk)]);
    if (!image.Ready() || !devChunk) {
        syslog(LOG_ERR, "%s:%d(%s) malloc [%zd] fail: (%d) %s.", __FILE_NAME__, __LINE__, __func__,
               static_cast<ssize_t>(cbChunk), ENOMEM, strerror(ENOMEM));
        return -1;
    }

    uint64_t ullOffset = 0;
    for (;;) {
        // errno is cleared so a failed read logs its own error, not one left from the previous
        // pass.
        errno = 0;
        const unsigned char *pChunk = nullptr;
        ssize_t cbRead = image.Next(pChunk);
        if (cbRead < 0) {
            syslog(LOG_ERR, "%s:%d(%s) read file [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, __func__, szFilePath,
                   errno, strerror(errno));
            return -1;
        }
        if (cbRead == 0) {
            break;
        }
        // A longer image fails here, before the device is read past the counted length: with
        // ullLength 20000 and chunks of 8192, a third chunk of 8192 reaches 24576 and fails, while
        // an exact image ends with a chunk of 3616.
        if (ullOffset + static_cast<uint64_t>(cbRead) > ullLength) {
            FLASH_LOG_LENGTH_MISMATCH("UPDTVerifyFile", szFilePath, ullOffset + static_cast<uint64_t>(cbRead),
                                      ullLength);
            return -1;
        }
        errno = 0;
        // The device must give the whole cbRead; a short read, as at the end of the partition,
        // fails too, logging errno 0 unless the read set one.
        if (FlashReadFull(dev.fd, true, devChunk.get(), static_cast<size_t>(cbRead)) != cbRead) {
            syslog(LOG_ERR, "%s:%d(%s) read file [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, __func__, szDevPath,
                   errno, strerror(errno));
            return -1;
        }
        if (memcmp(pChunk, devChunk.get(), static_cast<size_t>(cbRead)) != 0) {
            // The offset logged is where the differing chunk starts, not the differing byte.
            syslog(LOG_ERR, "%s:%d(%s) compare file [%s] vs [%s] error at offset 0x%lld", __FILE_NAME__, __LINE__,
                   __func__, szFilePath, szDevPath, static_cast<long long>(ullOffset));
            return -1;
        }
        ullOffset += static_cast<uint64_t>(cbRead);
        // Progress moves only after a chunk matches; added to what the write counted, it fills the
        // read-back half of the total.
        gullProgressDone += static_cast<uint64_t>(cbRead);
        FlashWriteProgress(false);
    }
    // A shorter image ends the loop with ullOffset below ullLength and fails here.
    if (ullOffset != ullLength) {
        FLASH_LOG_LENGTH_MISMATCH("UPDTVerifyFile", szFilePath, ullOffset, ullLength);
        return -1;
    }
    return 0;
}
