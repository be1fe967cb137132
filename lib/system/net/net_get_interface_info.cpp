// Lists the network interfaces that are up, as the rest of the system sees
// them: read in the kernel's order from "/proc/net/dev", filtered by the
// listing kind, VLAN real devices taken out of the default listing, and
// sorted by name.
#include <linux/if_vlan.h>
#include <linux/sockios.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform.h"
#include "qlib_proc.h"
#include "qorv_net_int.h"

namespace
{

// Interface flags that keep an interface out of a listing kind; 0 for a
// kind that does not exist.
int ExcludedFlags(int kind)
{
    switch (kind) {
    case QLIB_NET_IF_PHYSICAL:
        return IFF_LOOPBACK | IFF_POINTOPOINT | IFF_MASTER;
    case QLIB_NET_IF_DEFAULT:
        return IFF_LOOPBACK | IFF_POINTOPOINT | IFF_SLAVE;
    case 0:
    case 4:
        return 0;
    default:
        return kind > 0 ? IFF_LOOPBACK | IFF_POINTOPOINT : 0;
    }
}

// The interface names of "/proc/net/dev" in file order, monitor interfaces
// left out. False when the file cannot be read to its end.
bool ReadInterfaceNames(std::vector<std::string> &names)
{
    std::ifstream in("/proc/net/dev");
    if (!in.is_open()) {
        return false;
    }
    std::string line;
    for (int header = 0; header < 2; ++header) {
        if (!std::getline(in, line)) {
            return !in.bad();
        }
    }
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        size_t start = line.find_first_not_of(" \t");
        if (start >= colon) {
            continue;
        }
        std::string name = line.substr(start, colon - start);
        if (name.find("mon.") != std::string::npos || name.size() >= IFNAMSIZ) {
            continue;
        }
        names.push_back(name);
    }
    return !in.bad();
}

// The name of the VLAN's real device, or "" when the interface is no VLAN.
std::string VlanRealDevice(const qnet::Socket &sock, const std::string &name)
{
    struct vlan_ioctl_args args;
    memset(&args, 0, sizeof(args));
    args.cmd = GET_VLAN_REALDEV_NAME_CMD;
    strncpy(args.device1, name.c_str(), sizeof(args.device1) - 1);
    if (PLATIoctl(sock.Fd(), SIOCGIFVLAN, &args) != 0) {
        return "";
    }
    return std::string(args.u.device2, strnlen(args.u.device2, sizeof(args.u.device2)));
}

// Fills the kernel's facts of one interface into its record; a request the
// kernel refuses leaves its field as the caller had it.
void FillRecord(const qnet::Socket &sock, QLIBNETIFINFO &rec, const std::string &name, short flags)
{
    strncpy(rec.szIfname, name.c_str(), sizeof(rec.szIfname) - 1);
    rec.szIfname[sizeof(rec.szIfname) - 1] = '\0';
    rec.nLinkState = (flags & IFF_RUNNING) ? QLIB_NET_LINK_RUNNING : 0;
    rec.nFlags = static_cast<int32_t>(flags);

    struct ifreq ifr = qnet::IfreqFor(name.c_str());
    if (sock.Request(SIOCGIFHWADDR, ifr)) {
        memcpy(rec.hwaddr, ifr.ifr_hwaddr.sa_data, sizeof(rec.hwaddr));
    }
    ifr = qnet::IfreqFor(name.c_str());
    // Dotted IPv4 text fits both fields.
    if (sock.Request(SIOCGIFADDR, ifr)) {
        (void)snprintf(rec.szIP, sizeof(rec.szIP), "%s", qnet::Ipv4Text(qnet::Ipv4Word(ifr.ifr_addr)).c_str());
    }
    ifr = qnet::IfreqFor(name.c_str());
    if (sock.Request(SIOCGIFNETMASK, ifr)) {
        (void)snprintf(rec.szMask, sizeof(rec.szMask), "%s", qnet::Ipv4Text(qnet::Ipv4Word(ifr.ifr_netmask)).c_str());
    }
}

} // namespace

int QLIBNetGetInterfaceInfo(QLIBNETIFINFO *pIfInfo, int nMax, int kind)
{
    if (nMax < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int vlanLoaded = QLIBCProcModuleIsLoad("8021q");
    if (vlanLoaded < 0) {
        return -1;
    }
    int excluded = ExcludedFlags(kind);
    if (excluded == 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::vector<std::string> names;
    if (!ReadInterfaceNames(names)) {
        return -1;
    }
    qnet::Socket sock;
    if (!sock.Ok()) {
        return -1;
    }

    std::vector<std::string> realDevices;
    int count = 0;
    for (const std::string &name : names) {
        if (count >= nMax) {
            break;
        }
        struct ifreq ifr = qnet::IfreqFor(name.c_str());
        if (!sock.Request(SIOCGIFFLAGS, ifr)) {
            continue;
        }
        short flags = ifr.ifr_flags;
        // Asked before the up test: a VLAN that is down still hides its
        // real device from the default listing.
        if (vlanLoaded == 1) {
            std::string realDev = VlanRealDevice(sock, name);
            if (!realDev.empty()) {
                if (kind == QLIB_NET_IF_PHYSICAL) {
                    continue;
                }
                if (kind == QLIB_NET_IF_DEFAULT) {
                    realDevices.push_back(realDev);
                }
            }
        }
        if (!(flags & IFF_UP) || (flags & excluded) || QORVNetIsBridgePort(name.c_str()) == 1) {
            continue;
        }
        if (pIfInfo) {
            FillRecord(sock, pIfInfo[count], name, flags);
        }
        ++count;
    }

    if (pIfInfo && !realDevices.empty()) {
        if (realDevices.size() > static_cast<size_t>(count)) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
        } else {
            for (const std::string &realDev : realDevices) {
                for (int i = 0; i < count; ++i) {
                    if (realDev == pIfInfo[i].szIfname) {
                        pIfInfo[i] = pIfInfo[count - 1];
                        --count;
                        break;
                    }
                }
            }
        }
    }
    if (pIfInfo) {
        std::sort(pIfInfo, pIfInfo + count, [](const QLIBNETIFINFO &a, const QLIBNETIFINFO &b) {
            return strncmp(a.szIfname, b.szIfname, sizeof(a.szIfname)) < 0;
        });
    }
    return count;
}
