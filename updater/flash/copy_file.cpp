// Writes an image into a flash partition in chunks, moving the progress of
// stage 'P' with each chunk. The image must hold exactly the bytes the plan
// counted: a shorter or longer file fails the write rather than leave a
// partition the FIS directory would describe wrongly. The image is read
// ahead in larger blocks; the device gets one write per chunk.
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "flash_patch.h"
#include "flash_patch_internal.h"
#include "qlib_fd.h"

int UPDTCopyFile(const char *szSrcPath, const char *szDevPath, uint64_t ullLength, int cbChunk)
{
    if (!szSrcPath || !szDevPath || ullLength == 0 || cbChunk < 1) {
        return -1;
    }
    FdGuard src(open(szSrcPath, O_RDONLY | O_CLOEXEC));
    if (src.fd < 0) {
        syslog(LOG_ERR, "%s:%d(%s) open [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, __func__, szSrcPath, errno,
               strerror(errno));
        return -1;
    }
    FdGuard dev(open(szDevPath, O_WRONLY | O_CLOEXEC));
    if (dev.fd < 0) {
        syslog(LOG_ERR, "%s:%d(%s) open [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, __func__, szDevPath, errno,
               strerror(errno));
        return -1;
    }
    FlashChunkReader image(src.fd, static_cast<size_t>(cbChunk));
    if (!image.Ready()) {
        syslog(LOG_ERR, "%s:%d(%s) malloc [%zd] fail: (%d) %s.", __FILE_NAME__, __LINE__, __func__,
               static_cast<ssize_t>(cbChunk), ENOMEM, strerror(ENOMEM));
        return -1;
    }

    uint64_t ullCopied = 0;
    for (;;) {
        errno = 0;
        const unsigned char *pChunk = nullptr;
        ssize_t cbRead = image.Next(pChunk);
        if (cbRead < 0) {
            syslog(LOG_ERR, "%s:%d(%s) read file [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, __func__, szSrcPath,
                   errno, strerror(errno));
            return -1;
        }
        if (cbRead == 0) {
            break;
        }
        // Never more than the plan counted: the bytes behind belong to no
        // image of this partition.
        if (ullCopied + static_cast<uint64_t>(cbRead) > ullLength) {
            FLASH_LOG_LENGTH_MISMATCH("UPDTCopyFile", szSrcPath, ullCopied + static_cast<uint64_t>(cbRead), ullLength);
            return -1;
        }
        ssize_t cbWritten = PLATWrite(dev.fd, pChunk, static_cast<size_t>(cbRead));
        if (cbWritten != cbRead) {
            if (cbWritten >= 0) {
                errno = ENOSPC; // the partition ended
            }
            syslog(LOG_ERR, "%s:%d(%s) write file [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, __func__, szDevPath,
                   errno, strerror(errno));
            return -1;
        }
        ullCopied += static_cast<uint64_t>(cbRead);
        gullProgressDone += static_cast<uint64_t>(cbRead);
        FlashWriteProgress(false);
    }
    if (ullCopied != ullLength) {
        FLASH_LOG_LENGTH_MISMATCH("UPDTCopyFile", szSrcPath, ullCopied, ullLength);
        return -1;
    }
    if (dev.Close() != 0) {
        syslog(LOG_ERR, "%s:%d(%s) write file [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, __func__, szDevPath,
               errno, strerror(errno));
        return -1;
    }
    return 0;
}
