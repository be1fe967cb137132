// The POSIX cksum CRC and byte count of a file, computed in-process so that
// no file name of a patch ever reaches a shell.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "checksum.h"
#include "checksum_internal.h"
#include "qlib_err.h"
#include "qlib_fd.h"

int QORVChecksumFileCrc(const char *szPath, uint32_t *pulCrc, uint64_t *pullSize)
{
    if (!szPath || !pulCrc || !pullSize) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FdGuard file(open(szPath, O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // A read-ahead hint only: its result is ignored, so a failure here never stops the CRC.
    posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    constexpr size_t cbChunk = size_t{256} * 1024;
    // The 256 KiB buffer comes from the heap with nothrow, so a lack of memory is reported as
    // ERR_OUT_OF_MEMORY rather than thrown.
    std::unique_ptr<unsigned char[]> buf(new (std::nothrow) unsigned char[cbChunk]);
    if (!buf) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    uint32_t ulCrc = 0;
    uint64_t cbTotal = 0;
    for (;;) {
        ssize_t cb = read(file.fd, buf.get(), cbChunk);
        // A read cut short by a signal is retried, not reported.
        if (cb < 0 && errno == EINTR) {
            continue;
        }
        if (cb < 0) {
            QLIB_ERR_SET(ERR_READ);
            return -1;
        }
        if (cb == 0) {
            break;
        }
        // Every chunk feeds the same register, started at 0: a 300 KiB file goes in as 262144 then
        // 45056 bytes, and the finish appends the count 307200 before inverting.
        ulCrc = ChecksumCrcUpdate(ulCrc, buf.get(), static_cast<size_t>(cb));
        cbTotal += static_cast<uint64_t>(cb);
    }
    *pulCrc = ChecksumCrcFinish(ulCrc, cbTotal);
    *pullSize = cbTotal;
    return 0;
}
