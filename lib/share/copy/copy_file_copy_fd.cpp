// The data loop of the file copy. The source's size was taken when it was
// opened; a source that ends early (truncated while it was copied) fails
// the copy, so that a move never removes a source whose bytes did not all
// arrive. Bytes it grew by are copied only as far as the last chunk reaches.
//
// Each chunk goes from page cache to page cache by sendfile(), one copy of
// the bytes instead of two through a buffer. Where the kernel cannot (a
// file system without it) or the transfer fails, the plain read and write
// loop takes over where it stopped, and reports a failure as the read's or
// the write's.
#include <sys/sendfile.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qorv_copy.h"

namespace
{

// One buffer for every copy: the process copies one file at a time.
alignas(4096) char g_buf[QORV_COPY_CHUNK];

// One chunk through the buffer: the bytes copied, 0 at the source's end,
// or -1 after setting the error record.
ssize_t ReadWriteChunk(int fdSrc, int fdDst)
{
    ssize_t cbRead;
    do {
        cbRead = read(fdSrc, g_buf, sizeof(g_buf));
    } while (cbRead < 0 && errno == EINTR);
    if (cbRead < 0) {
        if (errno == EIO || errno == EBADF) {
            QLIB_ERR_SET(ERR_NO_DEVICE);
        } else if (errno == EFAULT) {
            QLIB_ERR_SET(ERR_ACCESS);
        } else {
            QLIB_LOGERR("Unable to readfile, errno=%d(%s)", errno, strerror(errno));
            QLIB_ERR_SET(ERR_EXTERNAL);
        }
        return -1;
    }
    if (cbRead == 0) {
        return 0;
    }
    ssize_t cbWritten = QORVCopyWriteAll(fdDst, g_buf, static_cast<size_t>(cbRead));
    if (cbWritten < 0) {
        int err = errno;
        if (err == EIO || err == EBADF) {
            QLIB_ERR_SET(ERR_NO_DEVICE);
        } else if (err == EFAULT) {
            QLIB_ERR_SET(ERR_ACCESS);
        } else if (err == ENOSPC) {
            QLIB_ERR_SET(ERR_NO_SPACE);
        } else if (err == EDQUOT) {
            QLIB_ERR_SET(ERR_COPY_DQUOT);
        } else {
            QLIB_LOGERR("Unable to writefile, errno=%d(%s)", err, strerror(err));
            QLIB_ERR_SET(ERR_EXTERNAL);
        }
        return -1;
    }
    if (cbWritten != cbRead) {
        QLIB_ERR_SET(ERR_COPY);
        return -1;
    }
    return cbRead;
}

} // namespace

int QORVCopyFileCopyFd(int fdSrc, int fdDst, int64_t cbSize, QORVCOPYPROGRESS pfnProgress, QORVCOPYCANCEL pfnCancel)
{
    if (fdSrc < 0 || fdDst < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int64_t cbLeft = cbSize;
    bool bKernelCopy = true;
    while (cbLeft > 0) {
        if (pfnCancel && pfnCancel()) {
            QLIB_ERR_SET(ERR_COPY_CANCELLED);
            return -1;
        }
        ssize_t cbDone;
        if (bKernelCopy) {
            cbDone = sendfile(fdDst, fdSrc, nullptr, sizeof(g_buf));
            if (cbDone < 0) {
                bKernelCopy = errno == EINTR;
                continue;
            }
        } else if ((cbDone = ReadWriteChunk(fdSrc, fdDst)) < 0) {
            return -1;
        }
        if (cbDone == 0) {
            QLIB_LOGERR("source ended %lld bytes early", static_cast<long long>(cbLeft));
            QLIB_ERR_SET(ERR_COPY);
            return -1;
        }
        cbLeft -= cbDone;
        if (pfnProgress) {
            pfnProgress(cbDone, cbSize - cbLeft);
        }
    }
    return 0;
}
