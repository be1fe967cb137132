// Fuzzes the FIS directory reader with any device content: the count pass
// and the copy pass must agree, and the copy must stay within its buffer.
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mtd.h"

namespace {

constexpr const char *kDevice = "/dev/mtd7";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setlogmask(LOG_UPTO(LOG_CRIT));  // the reader logs every short read
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int fd = open(kDevice, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) {
        abort();
    }
    close(fd);

    size_t cb = 0;
    int nEntries = QORVMTDGetPartitionInfo(kDevice, nullptr, 0, &cb);
    if (nEntries < 0) {
        return 0;
    }
    if (cb != static_cast<size_t>(nEntries) * sizeof(FISDirectoryEntry) || cb > size) {
        abort();
    }
    std::vector<FISDirectoryEntry> entries(nEntries + 1);
    size_t cbCopy = 0;
    if (nEntries > 0) {
        // One entry short must fail; exactly enough must give the same answer.
        if (QORVMTDGetPartitionInfo(kDevice, entries.data(), cb - 1, &cbCopy) != -1) {
            abort();
        }
    }
    if (QORVMTDGetPartitionInfo(kDevice, entries.data(), cb + 1, &cbCopy) != nEntries || cbCopy != cb) {
        abort();
    }
    return 0;
}
