// The address and netmask the kernel has on an interface, as 32-bit words
// in network byte order.
#include <linux/sockios.h>

#include <cstring>

#include "qorv_net_int.h"

int QORVNetIfAddrGet(const char *szIfname, uint32_t *pAddr, uint32_t *pMask)
{
    if (!szIfname || !pAddr || !pMask || !qnet::FitsIfname(szIfname)) {
        return 0;
    }
    qnet::Socket sock;
    if (!sock.Ok()) {
        return 0;
    }
    struct ifreq ifr = qnet::IfreqFor(szIfname);
    bool bAddr = sock.Request(SIOCGIFADDR, ifr);
    if (bAddr) {
        *pAddr = qnet::Ipv4Word(ifr.ifr_addr);
    }
    ifr = qnet::IfreqFor(szIfname);
    bool bMask = sock.Request(SIOCGIFNETMASK, ifr);
    if (bMask) {
        *pMask = qnet::Ipv4Word(ifr.ifr_netmask);
    }
    return bAddr && bMask ? 1 : 0;
}
