// The MTU an interface has in the kernel now.
#include <linux/sockios.h>

#include "qorv_net_int.h"

// Returns the MTU, 0 when the kernel refuses the request, or -1 for a bad name or no socket.
int QORVNetGetMTUSetting(const char *szIfname)
{
    if (!szIfname) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!qnet::FitsIfname(szIfname)) {
        QLIB_LOGERR("interface name is too long");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    qnet::Socket sock;
    if (!sock.Ok()) {
        return -1;
    }
    struct ifreq ifr = qnet::IfreqFor(szIfname);
    return sock.Request(SIOCGIFMTU, ifr) ? ifr.ifr_mtu : 0;
}
