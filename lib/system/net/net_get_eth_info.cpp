// Link speed, duplex and MTU of a card. The link facts come from the
// card's driver (ethtool); a driver without them leaves the caller's
// values in place.
#include <linux/ethtool.h>
#include <linux/sockios.h>

#include <cerrno>
#include <cstring>

#include "platform.h"
#include "qorv_net_int.h"

int QORVNetGetEthInfo(QORVNETETHINFO *pEthInfo, const char *szIfname)
{
    if (!pEthInfo || !szIfname || !qnet::FitsIfname(szIfname)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    qnet::Socket sock;
    if (!sock.Ok()) {
        return -1;
    }
    struct ethtool_cmd cmd;
    memset(&cmd, 0, sizeof(cmd));
    cmd.cmd = ETHTOOL_GSET;
    struct ifreq ifr = qnet::IfreqFor(szIfname);
    ifr.ifr_data = reinterpret_cast<char *>(&cmd);
    if (PLATIoctl(sock.Fd(), SIOCETHTOOL, &ifr) == 0) {
        uint32_t speed = ethtool_cmd_speed(&cmd);
        pEthInfo->nSpeed = (speed == SPEED_10 || speed == SPEED_100 || speed == SPEED_1000 || speed == SPEED_10000)
                               ? static_cast<int32_t>(speed)
                               : -1;
        pEthInfo->nDuplex = (cmd.duplex == DUPLEX_HALF || cmd.duplex == DUPLEX_FULL) ? cmd.duplex : -1;
    } else if (errno != EOPNOTSUPP) {
        return -1;
    }
    int mtu = QORVNetGetMTUSetting(szIfname);
    if (mtu > 0) {
        pEthInfo->nMTU = mtu;
        return 0;
    }
    pEthInfo->nMTU = -1;
    return -1;
}
