// Network interfaces of the appliance: the listing of the interfaces that
// are up, the address settings kept per interface in its configuration
// files, the default gateway, the host name, dotted IPv4 texts, and the MTU
// of an interface on the card and in the system settings.
//
// Interface facts come from the kernel's interface requests on an AF_INET
// datagram socket opened and closed within each call. Readers of the
// interface configuration hold the host lock shared; the MTU keys of
// "/etc/qorvinfo.conf" are written under the info lock.
#pragma once

#include <cstdint>

// One listed interface. A field whose kernel request fails keeps what the
// caller left in it.
struct QLIBNETIFINFO {
    char szIfname[16];       // interface name
    unsigned char hwaddr[6]; // hardware address
    char szIP[70];           // IPv4 address as dotted text
    int32_t nLinkState;      // QLIB_NET_LINK_RUNNING when the interface runs, else 0
    int32_t nFlags;          // the kernel's 16-bit interface flags, sign-extended
    char reserved[12];       // filled by no operation of this family
    char szMask[20];         // netmask as dotted text
};

// Address facts of one interface.
struct QORVNETINFO {
    int32_t nType; // QORV_NET_TYPE_DHCP or QORV_NET_TYPE_STATIC
    int32_t nLink; // 1 when the interface runs, else 0
    char szIfname[16];
    unsigned char hwaddr[6];
    char szIP[20];   // the configured "IPADDR"
    char szMask[20]; // the configured "NETMASK"
};

// A VLAN interface and the device it runs on.
struct QORVNETVLANINFO {
    char szIfname[16];
    char szRealDev[16]; // the VLAN's real (underlying) device
    uint32_t ulVid;     // VLAN id
};

// Link facts of a card.
struct QORVNETETHINFO {
    int32_t nSpeed;  // Mb/s: 10, 100, 1000 or 10000; -1 for anything else
    int32_t nDuplex; // 0 half, 1 full, -1 for anything else
    int32_t nMTU;    // -1 when the kernel gives none
};

// Listing kinds of QLIBNetGetInterfaceInfo.
enum : int {
    QLIB_NET_IF_PHYSICAL = 1, // bond masters and VLAN interfaces left out
    QLIB_NET_IF_DEFAULT = 2,  // bond slaves and the real devices under VLANs left out
    QLIB_NET_IF_ALL = 3,      // every interface that is up but loopback and point-to-point
};

enum : int {
    QLIB_NET_LINK_RUNNING = 2, // QLIBNETIFINFO.nLinkState of a running interface
    QORV_NET_TYPE_DHCP = 0,    // QORVNETINFO.nType
    QORV_NET_TYPE_STATIC = 1,
    QORV_NET_MAX_IF = 32, // records the callers list at most
};

// Lists at most nMax interfaces of a listing kind into pIfInfo, sorted by
// name; with a null array only counts them. The count, or -1.
int QLIBNetGetInterfaceInfo(QLIBNETIFINFO *pIfInfo, int nMax, int kind);
// 1 when the interface is among the first 32 of that listing kind, else 0.
int QORVNetIsDevTypeMatch(const char *szIfname, int kind);
// 1 when the default listing holds exactly one interface, "bond0", else 0.
int QORVNetIsBonding();
// 1 when the interface is a port of a bridge, else 0.
int QORVNetIsBridgePort(const char *szIfname);
// The index-th interface of the default listing, or the one whose
// configured address is szAddr. 1 filled, 0 no such interface, -1.
int QORVNetGetCard1(int index, const char *szAddr, QORVNETINFO *pNetInfo);
// The configuration kind, address and netmask of an interface. 0, or -1.
int QORVNetGetIfIPConfig(const char *szIfname, QORVNETINFO *pNetInfo);
// The configured "IPADDR" of an interface. 1 found, 0 not listed, -1.
int QORVLnxGetIP(const char *szIfname, char *szOut, int cbOut);
// True when the interface is configured by DHCP.
bool BlQORVLnxIsDHCP(const char *szIfname);
// The host name without its domain into a buffer of at least 64 bytes.
// 1 copied, 0 empty name, -1.
int QORVLnxGetHostname(char *szOut);
// The gateway of the default route as dotted text ("" when there is
// none). 0, or -1.
int QORVNetDefaultGatewayGet(char *szOut, int cbOut);
// Splits a dotted IPv4 text into four numbers: the count of complete
// parts, 4 for a whole text.
int QORVNetSepIP(const char *szIP, int values[4]);
// 1 when the text is a usable unicast IPv4 address, else 0.
int QORVNetIsIPAddr(const char *szIP);
// The IPv4 address and netmask of an interface, network byte order. 1 or 0.
int QORVNetIfAddrGet(const char *szIfname, uint32_t *pAddr, uint32_t *pMask);
// Speed, duplex and MTU of a card. 0, or -1.
int QORVNetGetEthInfo(QORVNETETHINFO *pEthInfo, const char *szIfname);
// The interface's MTU; 0 when the kernel refuses the query, -1 on a bad
// name or without a socket.
int QORVNetGetMTUSetting(const char *szIfname);
// 1 when the interface is a VLAN (record filled), 0 when not, -1.
int QORVNetVlanGet(const char *szIfname, QORVNETVLANINFO *pVlan);
// Sets the MTU on the card (for a VLAN, its real device first). 0, or -1.
int QORVNetSetMTUEth(const char *szValue, const char *szIfname);
// Writes the MTU keys "<interface>_mtu" of "/etc/qorvinfo.conf". 0, or -1.
int QORVNetConfSetMTUValue(const char *szValue, const char *szIfname);
// The MTU change the updater makes: the card at gigabit speeds, then the
// settings. 0, or -1.
int QORVNetSetMTUValue(const char *szValue, const char *szIfname);
