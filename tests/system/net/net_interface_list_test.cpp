// The interface listing on the sandbox's real links: which interfaces each
// listing kind shows, what a record holds, VLANs and their real devices,
// and the predicates built on the listing.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_net.h"

namespace
{

using Names = std::vector<std::string>;

// The names a listing of `kind` gives, in its order; {"<-1>"} on failure.
Names Listed(int kind, int nMax = QORV_NET_MAX_IF)
{
    // The array always has room for QORV_NET_MAX_IF records, even when nMax is smaller, so a call
    // that stores more than nMax records would not overrun it.
    std::vector<QLIBNETIFINFO> rec(QORV_NET_MAX_IF);
    int count = QLIBNetGetInterfaceInfo(rec.data(), nMax, kind);
    // A negative count becomes a single marker name, so a failed listing shows up as a readable
    // mismatch in the comparison of names.
    if (count < 0) {
        return {"<-1>"};
    }
    Names names;
    for (int i = 0; i < count; ++i) {
        names.emplace_back(rec[i].szIfname);
    }
    return names;
}

// Reads the kernel's own hardware address with SIOCGIFHWADDR and returns its first 6 bytes of
// sa_data, for comparison against what the listing stored.
std::string HardwareAddress(const std::string &name)
{
    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct ifreq ifr {
    };
    // Copying at most IFNAMSIZ - 1 bytes keeps the last byte of the zero-initialised name as its
    // terminator.
    strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
    ioctl(sock, SIOCGIFHWADDR, &ifr);
    close(sock);
    return std::string(ifr.ifr_hwaddr.sa_data, 6);
}

// A veth link only runs when both of its ends are up, so the tests raise the pair together.
void BothUp(const std::string &a, const std::string &b)
{
    fixture::SetLinkUp(a);
    fixture::SetLinkUp(b);
}

} // namespace

TEST(NetInterfaceList, RecordsHoldTheKernelsFactsSortedByName)
{
    fixture::AddAddress("eth0", "192.168.1.5/24");
    BothUp("eth0", "eth0-peer");
    fixture::AddLink("admin", "admin-peer");
    fixture::SetLinkUp("admin"); // up, but its peer is down: not running

    std::vector<QLIBNETIFINFO> rec(QORV_NET_MAX_IF);
    // The fields are pre-filled so that an interface without an address shows that the listing
    // left szIP and szMask untouched.
    for (QLIBNETIFINFO &r : rec) {
        strcpy(r.szIP, "caller's");
        strcpy(r.szMask, "caller's");
    }
    // Three records: admin, eth0 and eth0-peer, in name order; loopback is not counted.
    ASSERT_EQ(QLIBNetGetInterfaceInfo(rec.data(), QORV_NET_MAX_IF, QLIB_NET_IF_DEFAULT), 3);
    EXPECT_STREQ(rec[0].szIfname, "admin");
    EXPECT_STREQ(rec[1].szIfname, "eth0");
    EXPECT_STREQ(rec[2].szIfname, "eth0-peer");

    const QLIBNETIFINFO &eth0 = rec[1];
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(eth0.hwaddr), 6), HardwareAddress("eth0"));
    EXPECT_STREQ(eth0.szIP, "192.168.1.5");
    // The /24 prefix gives the mask 255.255.255.0.
    EXPECT_STREQ(eth0.szMask, "255.255.255.0");
    EXPECT_EQ(eth0.nLinkState, QLIB_NET_LINK_RUNNING);
    EXPECT_EQ(eth0.nFlags & (IFF_UP | IFF_RUNNING), IFF_UP | IFF_RUNNING);

    // No address on the peer: the kernel refuses, the caller's text stays.
    EXPECT_STREQ(rec[2].szIP, "caller's");
    EXPECT_STREQ(rec[2].szMask, "caller's");
    EXPECT_EQ(rec[0].nLinkState, 0) << "a veth whose peer is down does not run";
}

TEST(NetInterfaceList, DownBridgePortMonitorAndLoopbackAreNeverListed)
{
    // After the rename, mon.eth0 is up but still left out; lan2 is left out as a bridge port and
    // lan3 because it is down.
    fixture::RenameLink("eth0-peer", "mon.eth0");
    BothUp("eth0", "mon.eth0");
    fixture::AddLink("lan2", "lan2-peer");
    fixture::SetLinkUp("lan2"); // a bridge port
    // The brport state file is what makes lan2 look like a bridge port here.
    fixture::WriteFile("/sys/class/net/lan2/brport/state", "3\n");
    fixture::AddLink("lan3", "lan3-peer");
    fixture::SetLinkUp("lan3-peer"); // lan3 itself stays down

    // With no VLAN present, all three kinds give the same names.
    for (int kind : {QLIB_NET_IF_PHYSICAL, QLIB_NET_IF_DEFAULT, QLIB_NET_IF_ALL}) {
        EXPECT_EQ(Listed(kind), (Names{"eth0", "lan3-peer"})) << "kind " << kind;
    }
    EXPECT_EQ(QORVNetIsBridgePort("lan2"), 1);
    EXPECT_EQ(QORVNetIsBridgePort("lan3"), 0);
}

TEST(NetInterfaceList, VlanReplacesItsRealDeviceInTheDefaultListing)
{
    fixture::RenameLink("eth0-peer", "eth0.10");
    fixture::MakeVlan("eth0.10", "eth0", 10);
    BothUp("eth0", "eth0.10");

    EXPECT_EQ(Listed(QLIB_NET_IF_DEFAULT), (Names{"eth0.10"}));
    EXPECT_EQ(Listed(QLIB_NET_IF_PHYSICAL), (Names{"eth0"}));
    EXPECT_EQ(Listed(QLIB_NET_IF_ALL), (Names{"eth0", "eth0.10"}));
    // Kind 7 is accepted and lists like QLIB_NET_IF_ALL, while kind 4 is refused in
    // RefusesNegativeMaximumAndUnknownKinds.
    EXPECT_EQ(Listed(7), (Names{"eth0", "eth0.10"})) << "kinds above 4 list as kind 3";

    // Without the 802.1Q driver loaded nobody asks: both are plain links.
    fixture::RemoveTree("/sys/module/8021q");
    // Once the driver's sysfs tree is gone, eth0.10 no longer hides eth0.
    EXPECT_EQ(Listed(QLIB_NET_IF_DEFAULT), (Names{"eth0", "eth0.10"}));
}

TEST(NetInterfaceList, VlanThatIsDownStillHidesItsRealDevice)
{
    fixture::RenameLink("eth0-peer", "eth0.10");
    fixture::MakeVlan("eth0.10", "eth0", 10);
    fixture::AddLink("eth0.20", "lan2");
    fixture::MakeVlan("eth0.20", "eth0", 20);
    fixture::SetLinkUp("eth0");
    fixture::SetLinkUp("lan2");

    // eth0.10 and eth0.20 are down; each names eth0, which goes once.
    EXPECT_EQ(Listed(QLIB_NET_IF_DEFAULT), (Names{"lan2"}));

    // More real devices named than interfaces taken: nothing is removed,
    // the listing still answers and says so in the error record.
    fixture::SetLinkUp("eth0", false);
    // The code is cleared first, so an ERR_BAD_PARAMETER at the check that follows can only come
    // from this listing.
    QLIBCErrSetCode(0);
    EXPECT_EQ(Listed(QLIB_NET_IF_DEFAULT), (Names{"lan2"}));
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(NetInterfaceList, CountsWithoutArrayUpToTheMaximum)
{
    // Four interfaces are up: eth0, eth0-peer, lan2 and lan2-peer.
    BothUp("eth0", "eth0-peer");
    fixture::AddLink("lan2", "lan2-peer");
    BothUp("lan2", "lan2-peer");

    // With a null array the call only counts, and the count is capped at nMax: 4, then 2, then 0.
    EXPECT_EQ(QLIBNetGetInterfaceInfo(nullptr, QORV_NET_MAX_IF, QLIB_NET_IF_DEFAULT), 4);
    EXPECT_EQ(QLIBNetGetInterfaceInfo(nullptr, 2, QLIB_NET_IF_DEFAULT), 2);
    EXPECT_EQ(QLIBNetGetInterfaceInfo(nullptr, 0, QLIB_NET_IF_DEFAULT), 0);
    // With an array and nMax 3, three of the four records are filled.
    EXPECT_EQ(Listed(QLIB_NET_IF_DEFAULT, 3).size(), 3U);
}

TEST(NetInterfaceList, RefusesNegativeMaximumAndUnknownKinds)
{
    BothUp("eth0", "eth0-peer");
    const struct {
        int nMax;
        int kind;
    } cases[] = {{-1, QLIB_NET_IF_DEFAULT}, {8, 0}, {8, 4}, {8, -2}};
    for (const auto &c : cases) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBNetGetInterfaceInfo(nullptr, c.nMax, c.kind), -1) << c.nMax << ", kind " << c.kind;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << c.nMax << ", kind " << c.kind;
    }
}

TEST(NetIsDevTypeMatch, FindsListedInterfacesOnly)
{
    BothUp("eth0", "eth0-peer");
    EXPECT_EQ(QORVNetIsDevTypeMatch("eth0", QLIB_NET_IF_DEFAULT), 1);
    QLIBCErrSetCode(0);
    // A name missing from the listing sets ERR_NO_ITEM, while a null name sets ERR_BAD_PARAMETER.
    EXPECT_EQ(QORVNetIsDevTypeMatch("eth1", QLIB_NET_IF_DEFAULT), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_ITEM);
    EXPECT_EQ(QORVNetIsDevTypeMatch("lo", QLIB_NET_IF_DEFAULT), 0) << "loopback is never listed";
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVNetIsDevTypeMatch(nullptr, QLIB_NET_IF_DEFAULT), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);

    // With both ends down and loopback never listed, the listing is empty, and that empty result
    // is logged as a failure.
    fixture::SetLinkUp("eth0", false);
    fixture::SetLinkUp("eth0-peer", false);
    EXPECT_EQ(QORVNetIsDevTypeMatch("eth0", QLIB_NET_IF_DEFAULT), 0);
    EXPECT_TRUE(fixture::SyslogHas("Failed to QLIBNetGetInterfaceInfo(0x2)=[0]"));
}

TEST(NetIsBonding, OnlyBond0AloneIsBonded)
{
    // bond0 is the only interface listed, because eth0-peer stays down.
    fixture::RenameLink("eth0", "bond0");
    fixture::SetLinkUp("bond0");
    EXPECT_EQ(QORVNetIsBonding(), 1);

    // Once a second interface is listed, bonding is no longer reported.
    fixture::SetLinkUp("eth0-peer");
    EXPECT_EQ(QORVNetIsBonding(), 0) << "bond0 with another interface listed";

    fixture::SetLinkUp("bond0", false);
    EXPECT_EQ(QORVNetIsBonding(), 0) << "eth0-peer alone";
}

TEST(NetIfAddrGet, AddressAndNetmaskInNetworkOrder)
{
    // The outputs are seeded with 7 to show that a failed call leaves them unchanged.
    uint32_t addr = 7, mask = 7;
    EXPECT_EQ(QORVNetIfAddrGet("eth0", &addr, &mask), 0) << "no address yet";
    EXPECT_EQ(addr, 7U);

    fixture::AddAddress("eth0", "192.168.1.5/24");
    ASSERT_EQ(QORVNetIfAddrGet("eth0", &addr, &mask), 1);
    EXPECT_EQ(addr, htonl(0xC0A80105));
    EXPECT_EQ(mask, htonl(0xFFFFFF00));
    EXPECT_EQ(QORVNetIfAddrGet("eth9", &addr, &mask), 0);
    EXPECT_EQ(QORVNetIfAddrGet("eth0", nullptr, &mask), 0);
}
