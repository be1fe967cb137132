/*
 * Helpers for the copy tests' FAT volumes, all through the platform layer: MarkFat adds a mount
 * point to the emulation's "fsmagic" list so that statfs below it reports FAT, and the other four
 * read or set a file's SMB attribute bits and its further time stamp.
 */
#include "fixture_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "fixture.h"
#include "platform.h"

namespace fixture
{

void MarkFat(const std::string &mountPoint)
{
    if (!InSandbox()) {
        abort();
    }
    std::string path = std::string(PLAT_EMU_ROOT) + "/fsmagic";
    std::string text = Exists(path) ? ReadFile(path) : "";
    // Appends, so marks from earlier calls stay in effect.
    WriteFile(path, text + mountPoint + " 0x4D44\n", 0600);
}

int SmbBits(const std::string &path)
{
    return PLATSmbAttrGet(path.c_str());
}

long FurtherTime(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? PLATFurtherTimeOfStat(&st) : -1;
}

// The archive bit is cleared first so that bits without PLAT_SMB_ARCHIVE leave it off; hidden and
// system are only set here, never cleared.
void SetSmbBits(const std::string &path, int bits)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + path);
    }
    PLATFcntlSmbAttr(fd, PLAT_F_CLRSMB_ARCHIVE);
    if (bits & PLAT_SMB_ARCHIVE) {
        PLATFcntlSmbAttr(fd, PLAT_F_SETSMB_ARCHIVE);
    }
    if (bits & PLAT_SMB_HIDDEN) {
        PLATFcntlSmbAttr(fd, PLAT_F_SETSMB_HIDDEN);
    }
    if (bits & PLAT_SMB_SYSTEM) {
        PLATFcntlSmbAttr(fd, PLAT_F_SETSMB_SYSTEM);
    }
    close(fd);
}

void SetFurtherTime(const std::string &path, long value)
{
    int32_t pair[2] = {static_cast<int32_t>(value), 0};
    if (PLATSyscall(PLAT_SYS_COPY_TIMES, reinterpret_cast<long>(path.c_str()), reinterpret_cast<long>(pair)) != 0) {
        throw std::runtime_error("cannot set the further time of " + path);
    }
}

} // namespace fixture
