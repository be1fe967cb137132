// Reads the RedBoot FIS directory: 256-byte entries from the start of the
// device up to the first entry whose first byte is 0xFF. Callers ask once
// without a buffer for the size, then again with a buffer of that size.
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mtd.h"
#include "qlib_fd.h"

namespace
{

// Reads one whole entry; anything less (the device's end) is a short read.
bool ReadEntry(int fd, FISDirectoryEntry &entry)
{
    auto *p = reinterpret_cast<unsigned char *>(&entry);
    size_t done = 0;
    while (done < sizeof(entry)) {
        ssize_t cb = PLATRead(fd, p + done, sizeof(entry) - done);
        if (cb < 0 && errno == EINTR) {
            continue;
        }
        if (cb == 0) {
            errno = 0; // the device's end: no error to report
            return false;
        }
        if (cb < 0) {
            return false;
        }
        done += static_cast<size_t>(cb);
    }
    return true;
}

} // namespace

int QORVMTDGetPartitionInfo(const char *szDevPath, void *pBuf, size_t cbBuf, size_t *pcbOut)
{
    if (!pcbOut || !szDevPath || (pBuf && cbBuf < 1)) {
        syslog(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
        return -1;
    }
    FdGuard dev(open(szDevPath, O_RDONLY | O_CLOEXEC));
    if (dev.fd < 0) {
        syslog(LOG_ERR, "%s(%d): fail to open mtd device, errno = %d", __func__, __LINE__, errno);
        return -1;
    }
    auto *pOut = static_cast<unsigned char *>(pBuf);
    FISDirectoryEntry entry;
    for (size_t nEntries = 0;; ++nEntries) {
        if (!ReadEntry(dev.fd, entry)) {
            syslog(LOG_ERR, "%s(%d): failed to read from %s(errno = %d)", __func__, __LINE__, szDevPath, errno);
            return -1;
        }
        if (static_cast<unsigned char>(entry.name[0]) == 0xFF) {
            *pcbOut = nEntries * FIS_ENTRY_SIZE;
            return static_cast<int>(nEntries);
        }
        if (pOut) {
            if ((nEntries + 1) * FIS_ENTRY_SIZE > cbBuf) {
                syslog(LOG_ERR, "%s(%d): not enough memory", __func__, __LINE__);
                return -1;
            }
            memcpy(pOut + nEntries * FIS_ENTRY_SIZE, &entry, FIS_ENTRY_SIZE);
        }
    }
}
