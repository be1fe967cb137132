// Writes a whole buffer: a file system may take a chunk in parts.
#include <unistd.h>

#include <cerrno>

#include "qorv_copy.h"

ssize_t QORVCopyWriteAll(int fd, const void *pBuf, size_t cb)
{
    size_t done = 0;
    while (done < cb) {
        ssize_t w = write(fd, static_cast<const char *>(pBuf) + done, cb - done);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (w == 0) {
            break;
        }
        done += static_cast<size_t>(w);
    }
    return static_cast<ssize_t>(done);
}
