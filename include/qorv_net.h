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

#include <sys/select.h>

#include <cstdint>

#include "qlib_szlist.h"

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

// Link aggregation: bonds of Ethernet interfaces, read from the kernel's
// bonding driver and changed through the interface configuration files
// with a restart of the network ("/etc/rc.network"). Creating or removing
// a bond runs the "net" plug-in hooks of "net/ifname_change", since
// interface names other services use go away or appear.

struct PLUGIN_COMMON_DATA;

// Bonding modes of QORVLINKAGGR.nMode.
enum : int {
    QORV_BOND_NONE = 0,          // no bond
    QORV_BOND_8023AD = 1,        // 802.3ad (LACP)
    QORV_BOND_BALANCE_ALB = 2,   // balance-alb
    QORV_BOND_ACTIVE_BACKUP = 3, // active-backup
    QORV_BOND_MAX_SLAVES = 32,
};

// One bond.
struct QORVLINKAGGR {
    char szBond[16];                          // bond name ("bond0")
    int32_t nMode;                            // QORV_BOND_*; 4 and above are refused
    int32_t blNoPartner;                      // a read of an 802.3ad bond: 1 when it has no partner
    int32_t nSlave;                           // slave count, at most 32
    char rgszSlave[QORV_BOND_MAX_SLAVES][16]; // sorted by name (byte order) when read
};

// Reads a bond (a bond that does not exist reads as mode 0 without
// slaves). 0, or -1.
int QORVNetLinkAggrGet(const char *szBond, QORVLINKAGGR *pLinkAggr);
// Makes the bond named in the record what the record says: mode 0 removes
// it, another mode creates or changes it. 0, or -1.
int QORVNetLinkAggrSet(const QORVLINKAGGR *pLinkAggr);
// Pushes the slave names the driver lists for the bond onto the caller's
// list. Their count, or -1.
int QORVNetLinkAggrPhyGet(const QORVLINKAGGR *pLinkAggr, PQLIBSZLIST *ppslSlaves);
// Adds a slave name to the record, keeping the names sorted. 0, or -1
// (0xBB00 given twice, 0xBD00 record full).
int QORVNetLinkAggrOptSlaveAdd(QORVLINKAGGR *pLinkAggr, const char *szName);
// Writes the configuration files of a new bond and its slaves. 0, or -1.
int QORVNetLinkAggrConfWrite(const QORVLINKAGGR *pLinkAggr);
// Removes a bond's configuration file and turns its slaves' files back
// into plain interface files. 0, or -1.
int QORVNetLinkAggrConfDel(const QORVLINKAGGR *pLinkAggr);
// Makes one interface's configuration file a slave of the bond in the
// record (bToSlave 1) or a plain interface file again (bToSlave 0, no
// record needed). 0, or -1.
int QORVNetLinkAggrConfSetSlave(const char *szIfname, int bToSlave, const QORVLINKAGGR *pLinkAggr);
// Sets the hook variables of "net/ifname_change": the names that go away
// ("ORIGIN_IFNAME"), those that take their place ("IFNAME") and "RESULT".
// 0, or -1.
int QORVNetPluginArgSet(PLUGIN_COMMON_DATA *pPlugin, const char *const *rgszOrigin, int nOrigin,
                        const char *const *rgszNew, int nNew, int nResult);

// DNS servers, host lookup, reachability and PPPoE.
//
// "/etc/resolv.conf" follows the DNS source the settings choose: the static
// server ("dns_mode" "static"), else the PPPoE link's resolver file while
// the link runs, else the DHCP client's while it runs. It is replaced under
// the host lock held exclusively. The PPPoE switch "pppoe_enable" is read
// under the info lock.

// The PPPoE settings.
struct PPPoEConf {
    char szEth[16];   // the Ethernet interface the link runs on
    char szUser[256]; // user name; a read gives it as "pppoe.conf" stores it ('#' escaped)
    char szPassword[32];
};

// One resolved address.
struct QORVHOSTADDR {
    char szAddr[46]; // the address as text
    int32_t family;  // AF_INET (2) or AF_INET6 (10)
};

// Operations of QORVServicePPPoEEnable.
enum : int {
    QORV_PPPOE_OFF = 0,
    QORV_PPPOE_ON = 1,
    QORV_PPPOE_NO_LINK = 19, // the start tool's status when the link cannot be made
};

// Makes szDNS (an IPv4 or IPv6 address) the static DNS server and switches
// the DNS mode to static. 0, or -1.
int QORVNetDNSSet(const char *szDNS);
// True when the text is a non-empty IPv4 or IPv6 address.
bool checkDNSIp(const char *szDNS);
// AF_INET when the text is an IPv4 address, AF_INET6 an IPv6 one, else 0.
int NetIAddrFamilyGet(const char *szAddr);
// Sets "dns_mode" to "static" or "auto" (exactly so) and updates the
// resolver file. 0, or -1.
int QORVNetDNSModeSet(const char *szMode);
// Brings "/etc/resolv.conf" in step with the chosen source. 0 (also when
// nothing changed), or -1 with the previous file kept.
int QORVNetDNSUpdate();

// Resolves a host into at most nMax records: the number of addresses
// (with bCountAll also those beyond nMax), 0 when none. A name without a
// dot or colon that the resolver does not know is asked by NetBIOS.
int QORVNetHostAddrGet(const char *szHost, QORVHOSTADDR *pAddr, int nMax, int bCountAll);
// The same for a port (-1 for none).
int NetIHostAddrGet(const char *szHost, int nPort, QORVHOSTADDR *pAddr, int nMax, int bCountAll);
// 1 when a TCP connection to the host and port is made within nTimeout
// seconds for one of its addresses (NetBIOS answers tried last), else 0.
int QORVNetIsConnected(const char *szHost, int nPort, int nTimeout);
// 1 when the pending non-blocking connect on fd, reported in one of the
// sets, succeeded; else 0.
int NetIConnectCheck(int fd, fd_set *pReadSet, fd_set *pWriteSet);

// QORV_PPPOE_ON switches PPPoE on and starts the link, QORV_PPPOE_OFF
// switches it off and stops the link. 0, QORV_PPPOE_NO_LINK, or -1.
int QORVServicePPPoEEnable(int op);
// Writes the interface and user into "/etc/ppp/pppoe.conf" and the user
// and password into "/etc/ppp/pap-secrets". 0, or -1.
int QORVServicePPPoESet(PPPoEConf conf);
// Reads the PPPoE settings. 0, or -1.
int QORVServicePPPoEGet(PPPoEConf *pConf);
// 1 when PPPoE is on and its link runs, 0 when not, -1 on failure. Stops a
// link that runs while PPPoE is off; with bRepair switches PPPoE off when
// it is on but its link does not run.
int QORVServicePPPoEStatusGet(int bRepair);
// QORVServicePPPoEStatusGet with bRepair 1.
int QORVServicePPPoEStatusRepair();
