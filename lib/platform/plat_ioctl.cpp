// Device requests: the kernel's answer on a real node, the emulation's on a
// stand-in file. Requests a stand-in does not know fail with ENOTTY, as the
// kernel answers for a regular file. On a socket, the VLAN and link-fact
// requests go through the network emulation, which asks the kernel first.
#include <sys/ioctl.h>

#include <cerrno>

#include "plat_bios_emu.h"
#include "plat_disk_emu.h"
#include "plat_dm_emu.h"
#include "plat_emu.h"
#include "plat_net_emu.h"
#include "platform.h"

int PLATIoctl(int fd, unsigned long request, void *arg)
{
    std::string szDevPath = plat::StandInPath(fd);
    if (szDevPath.empty()) {
        if (plat::IsNetRequest(fd, request)) {
            return plat::NetIoctl(fd, request, arg);
        }
        return ioctl(fd, request, arg);
    }
    if (plat::IsMtdPath(szDevPath)) {
        return plat::MtdIoctl(fd, szDevPath, request, arg);
    }
    if (plat::IsDiskPath(szDevPath)) {
        return plat::DiskIoctl(fd, szDevPath, request, arg);
    }
    if (plat::IsDmPath(szDevPath)) {
        return plat::DmIoctl(fd, szDevPath, request, arg);
    }
    if (plat::IsBiosPath(szDevPath)) {
        return plat::BiosIoctl(szDevPath, request, arg);
    }
    errno = ENOTTY;
    return -1;
}
