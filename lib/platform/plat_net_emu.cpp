// Network interfaces emulated on top of the kernel's own. The kernel is
// asked first; its answer is replaced only where it cannot stand for the
// appliance, from the state folder "<emu root>/net/<interface>/":
//   "vlan"      "<real device> <vlan id>": the interface is a VLAN. The
//               VLAN queries (GET_VLAN_REALDEV_NAME_CMD, GET_VLAN_VID_CMD)
//               are answered when this kernel lacks the 802.1Q driver
//               (ENOPKG) and "/sys/module/8021q" says the appliance's is
//               loaded: from this file, EINVAL for an interface that is no
//               VLAN, ENODEV for one that does not exist, as the driver
//               answers. Without the module folder ENOPKG stands.
//   "speed"     Mb/s, and "duplex" (0 half, 1 full): what the card reports
//               to ETHTOOL_GSET in place of the veth's own figures.
//   "bonding"   the bonding driver's status of a bond, read in place of
//               "/proc/net/bonding/<bond>" while this kernel has no bonding
//               driver and "/sys/module/bonding" says the appliance's is
//               loaded (a bind mount over /proc/net would reach no other
//               process); a bond without the file does not exist (ENOENT).
// Faults armed for the ops "ethtool" (ETHTOOL_GSET; EOPNOTSUPP makes a
// driver without link facts), "vlan" and "bonding" (opening the status)
// fail that request with the errno.
#include "plat_net_emu.h"

#include <fcntl.h>
#include <linux/ethtool.h>
#include <linux/if_vlan.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "plat_emu.h"
#include "platform.h"

namespace plat
{

namespace
{

// A name the kernel could give an interface, so it can name a state folder.
bool IsInterfaceName(const std::string &szName)
{
    return !szName.empty() && szName.size() < IFNAMSIZ && szName != "." && szName != ".." &&
           szName.find('/') == std::string::npos;
}

std::string NetStateDir(const std::string &szName)
{
    return std::string(PLAT_EMU_ROOT) + "/net/" + szName;
}

bool DriverLoaded(const char *szModuleDir)
{
    int savedErrno = errno;
    struct stat st;
    bool bLoaded = stat(szModuleDir, &st) == 0 && S_ISDIR(st.st_mode);
    errno = savedErrno;
    return bLoaded;
}

bool VlanDriverLoaded()
{
    return DriverLoaded("/sys/module/8021q");
}

int VlanIoctl(int fd, unsigned long request, struct vlan_ioctl_args *pArgs)
{
    int ret = ioctl(fd, request, pArgs);
    if (ret == 0 || errno != ENOPKG || !VlanDriverLoaded()) {
        return ret;
    }
    if (pArgs->cmd != GET_VLAN_REALDEV_NAME_CMD && pArgs->cmd != GET_VLAN_VID_CMD) {
        // Only the queries are emulated; VLANs are made through state files.
        return Fail(EOPNOTSUPP);
    }
    std::string szName(pArgs->device1, strnlen(pArgs->device1, sizeof(pArgs->device1)));
    if (!IsInterfaceName(szName) || if_nametoindex(szName.c_str()) == 0) {
        return Fail(ENODEV);
    }
    std::string szDir = NetStateDir(szName);
    if (int err = NextFault(szDir, "vlan")) {
        return Fail(err);
    }
    std::istringstream vlan(ReadText(szDir + "/vlan"));
    std::string szRealDev;
    unsigned long ulVid = 0;
    if (!(vlan >> szRealDev >> ulVid) || szRealDev.size() >= sizeof(pArgs->u.device2)) {
        return Fail(EINVAL);
    }
    if (pArgs->cmd == GET_VLAN_REALDEV_NAME_CMD) {
        memset(pArgs->u.device2, 0, sizeof(pArgs->u.device2));
        memcpy(pArgs->u.device2, szRealDev.data(), szRealDev.size());
    } else {
        pArgs->u.VID = static_cast<int>(ulVid);
    }
    return 0;
}

int EthtoolIoctl(int fd, unsigned long request, struct ifreq *pIfr)
{
    std::string szName(pIfr->ifr_name, strnlen(pIfr->ifr_name, IFNAMSIZ));
    uint32_t cmd = 0;
    if (!pIfr->ifr_data || !IsInterfaceName(szName)) {
        return ioctl(fd, request, pIfr);
    }
    memcpy(&cmd, pIfr->ifr_data, sizeof(cmd));
    if (cmd != ETHTOOL_GSET) {
        return ioctl(fd, request, pIfr);
    }
    std::string szDir = NetStateDir(szName);
    if (int err = NextFault(szDir, "ethtool")) {
        return Fail(err);
    }
    int ret = ioctl(fd, request, pIfr);
    if (ret != 0) {
        return ret;
    }
    auto *pCmd = reinterpret_cast<struct ethtool_cmd *>(pIfr->ifr_data);
    std::string szSpeed = ReadText(szDir + "/speed");
    if (!szSpeed.empty()) {
        ethtool_cmd_speed_set(pCmd, static_cast<uint32_t>(strtoul(szSpeed.c_str(), nullptr, 0)));
    }
    std::string szDuplex = ReadText(szDir + "/duplex");
    if (!szDuplex.empty()) {
        pCmd->duplex = static_cast<uint8_t>(strtoul(szDuplex.c_str(), nullptr, 0));
    }
    return 0;
}

} // namespace

bool IsNetRequest(int fd, unsigned long request)
{
    if (request != SIOCGIFVLAN && request != SIOCETHTOOL) {
        return false;
    }
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

int BondingStatusOpen(const char *szPath, int flags)
{
    static const char kStatusDir[] = "/proc/net/bonding/";
    std::string szFile = szPath ? szPath : "";
    int fd = open(szFile.c_str(), O_RDONLY | flags);
    if (fd >= 0 || errno != ENOENT || szFile.compare(0, sizeof(kStatusDir) - 1, kStatusDir) != 0) {
        return fd;
    }
    std::string szBond = szFile.substr(sizeof(kStatusDir) - 1);
    if (!IsInterfaceName(szBond) || !DriverLoaded("/sys/module/bonding")) {
        return Fail(ENOENT);
    }
    std::string szDir = NetStateDir(szBond);
    if (int err = NextFault(szDir, "bonding")) {
        return Fail(err);
    }
    // The state file stands for a file of the kernel: never a link planted there.
    return open((szDir + "/bonding").c_str(), O_RDONLY | O_NOFOLLOW | flags);
}

int NetIoctl(int fd, unsigned long request, void *arg)
{
    if (!arg) {
        return ioctl(fd, request, arg);
    }
    if (request == SIOCGIFVLAN) {
        return VlanIoctl(fd, request, static_cast<struct vlan_ioctl_args *>(arg));
    }
    return EthtoolIoctl(fd, request, static_cast<struct ifreq *>(arg));
}

} // namespace plat
