// Sets the MTU of an interface on the card. A VLAN cannot carry frames
// larger than its real device does, so that device is set first.
#include <linux/sockios.h>

#include <cstring>

#include "qorv_net_int.h"

int QORVNetSetMTUEth(const char *szValue, const char *szIfname)
{
    int mtu = 0;
    if (!szValue || !szIfname || !qnet::FitsIfname(szIfname) || !qnet::ParseDecimal(szValue, &mtu)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    QORVNETVLANINFO vlan;
    int isVlan = QORVNetVlanGet(szIfname, &vlan);
    if (isVlan < 0) {
        return -1;
    }
    if (isVlan == 1) {
        if (strcmp(vlan.szRealDev, szIfname) == 0) {
            QLIB_ERR_SET(ERR_STEP_FAILED);
            return -1;
        }
        if (QORVNetSetMTUEth(szValue, vlan.szRealDev) < 0) {
            return -1;
        }
    }
    qnet::Socket sock;
    if (!sock.Ok()) {
        return -1;
    }
    struct ifreq ifr = qnet::IfreqFor(szIfname);
    ifr.ifr_mtu = mtu;
    return sock.Request(SIOCSIFMTU, ifr) ? 0 : -1;
}
