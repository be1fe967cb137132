// Opens a kernel file for reading. The kernel's own file wherever it has
// one; the files of appliance drivers this kernel lacks come from the
// network emulation.
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "plat_mounts_emu.h"
#include "plat_net_emu.h"
#include "platform.h"

int PLATOpenKernelFile(const char *szPath, int flags)
{
    if (!szPath) {
        errno = EFAULT;
        return -1;
    }
    if (strncmp(szPath, "/proc/net/bonding/", strlen("/proc/net/bonding/")) == 0) {
        return plat::BondingStatusOpen(szPath, flags);
    }
    if (strcmp(szPath, "/proc/mounts") == 0) {
        return plat::MountsOpen(flags);
    }
    return open(szPath, O_RDONLY | flags);
}
