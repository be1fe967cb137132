// The size of one member of an array, in 512-byte sectors, from the md
// driver's "component_size" (KiB). Partitionable arrays ("md_dN", the
// block major of "mdp", 64 minors each) keep it under their own name.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform.h"
#include "qlib_fd.h"
#include "qorv_raid.h"
#include "qorv_raid_int.h"

namespace
{

// Reads a small kernel file whole; false when it cannot be opened.
bool ReadSmall(const char *szPath, char *buf, size_t cbMax, size_t *pcbRead)
{
    FdGuard file(open(szPath, O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) {
        return false;
    }
    ssize_t cb = read(file.fd, buf, cbMax);
    *pcbRead = cb > 0 ? static_cast<size_t>(cb) : 0;
    return true;
}

void LookUpMdpMajor()
{
    if (raid::gnMdpMajor >= 0) {
        return;
    }
    FdGuard file(open("/proc/devices", O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) {
        return;
    }
    std::string text;
    char buf[4096];
    ssize_t cb;
    while ((cb = read(file.fd, buf, sizeof(buf))) > 0 && text.size() < size_t{1024} * 1024) {
        text.append(buf, static_cast<size_t>(cb));
    }
    raid::gnMdpMajor = raid::MdpMajor(text);
}

} // namespace

uint64_t QORVRaidComponentSizeGet(int fd)
{
    struct stat st;
    if (PLATFstat(fd, &st) != 0) {
        return 0;
    }
    LookUpMdpMajor();
    unsigned nMajor = major(st.st_rdev), nMinor = minor(st.st_rdev);
    std::string szPath = raid::gnMdpMajor >= 0 && nMajor == static_cast<unsigned>(raid::gnMdpMajor)
                             ? "/sys/block/md_d" + std::to_string(nMinor / 64) + "/md/component_size"
                             : "/sys/block/md" + std::to_string(nMinor) + "/md/component_size";
    constexpr size_t kMaxRead = 50;
    char buf[kMaxRead + 1];
    size_t cbRead = 0;
    if (!ReadSmall(szPath.c_str(), buf, kMaxRead, &cbRead) || cbRead == kMaxRead) {
        return 0;
    }
    buf[cbRead] = '\0';
    return strtoull(buf, nullptr, 10) * 2;
}
