// Fuzzes the FIS directory reader with any device content: the count pass
// and the copy pass must agree, and the copy must stay within its buffer.
// The entries read then go through the patch planning of the standard
// layout, whose resize must leave no row short of blocks.
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mtd.h"
#include "patch_plan.h"

namespace
{

constexpr const char *kDevice = "/dev/mtd7";
constexpr const char *kPatch = "/tmp/fzpatch";

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setlogmask(LOG_UPTO(LOG_CRIT)); // the reader and the planning log at every step
    mkdir(kPatch, 0700);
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
    if (nEntries == 0) {
        return 0;
    }

    // A patch with a zImage whose size the first entry's memory base gives.
    memcpy(gPatchInfo, gStandardPatchTable, sizeof(gStandardPatchTable));
    memcpy(gPartitionDevices, gStandardPartitionDevices, sizeof(gStandardPartitionDevices));
    gnPatchEntries = 8;
    snprintf(gszUpdaterPath, sizeof(gszUpdaterPath), "%s", kPatch);
    fd = open((std::string(kPatch) + "/zImage").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, entries[0].ulMemBase % (16 << 20)) != 0) {
        abort();
    }
    close(fd);
    if (UPDTInitPatchInfo(entries.data(), nEntries) != 0 || !UPDTHasNegativeBalance(gPatchInfo, gnPatchEntries)) {
        return 0;
    }
    if (ErrUPDTAdjustPartitionSize(gPatchInfo, gnPatchEntries) == 0 &&
        UPDTHasNegativeBalance(gPatchInfo, gnPatchEntries)) {
        abort();
    }
    return 0;
}
