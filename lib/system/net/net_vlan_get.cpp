// Whether an interface is a VLAN, and on which device and with which id.
// Asked of the kernel's 802.1Q driver; an interface it does not know as a
// VLAN (or a kernel without the driver) is no VLAN.
#include <linux/if_vlan.h>
#include <linux/sockios.h>

#include <cstring>

#include "platform.h"
#include "qorv_net_int.h"

int QORVNetVlanGet(const char *szIfname, QORVNETVLANINFO *pVlan)
{
    // A name too long for the request would be asked about cut short, that
    // is about another interface.
    if (!szIfname || !*szIfname || !pVlan || !qnet::FitsIfname(szIfname)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    memset(pVlan, 0, sizeof(*pVlan));
    strncpy(pVlan->szIfname, szIfname, sizeof(pVlan->szIfname) - 1);
    qnet::Socket sock;
    if (!sock.Ok()) {
        QLIB_ERR_SET(ERR_SOCKET);
        return -1;
    }
    struct vlan_ioctl_args args;
    memset(&args, 0, sizeof(args));
    args.cmd = GET_VLAN_REALDEV_NAME_CMD;
    strncpy(args.device1, szIfname, sizeof(args.device1) - 1);
    if (PLATIoctl(sock.Fd(), SIOCGIFVLAN, &args) != 0) {
        return 0;
    }
    // The driver's answer has room for more than an interface name; one that
    // would not fit the record is no real device this system can name.
    size_t cchRealDev = strnlen(args.u.device2, sizeof(args.u.device2));
    if (cchRealDev >= sizeof(pVlan->szRealDev)) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(pVlan->szRealDev, args.u.device2, cchRealDev);

    memset(&args, 0, sizeof(args));
    args.cmd = GET_VLAN_VID_CMD;
    strncpy(args.device1, szIfname, sizeof(args.device1) - 1);
    if (PLATIoctl(sock.Fd(), SIOCGIFVLAN, &args) != 0) {
        return 0;
    }
    pVlan->ulVid = static_cast<uint32_t>(args.u.VID);
    return 1;
}
