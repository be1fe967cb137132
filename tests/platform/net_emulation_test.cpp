// Interface requests on sockets: the kernel answers, and the emulation
// answers only what the kernel here cannot (VLAN queries once the 802.1Q
// driver counts as loaded, the card's link facts in place of the veth's).
#include <gtest/gtest.h>
#include <linux/ethtool.h>
#include <linux/if_vlan.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "fixture.h"
#include "platform.h"

namespace
{

class Sock
{
  public:
    Sock() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Sock() { close(fd_); }
    int fd() const { return fd_; }

  private:
    int fd_;
};

// errno of a VLAN query (0 on success), the answer in `args`.
int Vlan(int cmd, const char *szIfname, vlan_ioctl_args &args)
{
    Sock sock;
    memset(&args, 0, sizeof(args));
    args.cmd = cmd;
    strncpy(args.device1, szIfname, sizeof(args.device1) - 1);
    errno = 0;
    return PLATIoctl(sock.fd(), SIOCGIFVLAN, &args) == 0 ? 0 : errno;
}

// errno of ETHTOOL_GSET (0 on success), the answer in `cmd`.
int LinkFacts(const char *szIfname, ethtool_cmd &cmd)
{
    Sock sock;
    memset(&cmd, 0, sizeof(cmd));
    cmd.cmd = ETHTOOL_GSET;
    struct ifreq ifr {
    };
    strncpy(ifr.ifr_name, szIfname, IFNAMSIZ - 1);
    ifr.ifr_data = reinterpret_cast<char *>(&cmd);
    errno = 0;
    return PLATIoctl(sock.fd(), SIOCETHTOOL, &ifr) == 0 ? 0 : errno;
}

} // namespace

TEST(NetEmulation, VlanQueriesAnswerAsThe8021qDriver)
{
    vlan_ioctl_args args;
    fixture::WriteFile("/run/qorvemu/net/eth0-peer/vlan", "eth0 10\n");
    EXPECT_EQ(Vlan(GET_VLAN_REALDEV_NAME_CMD, "eth0-peer", args), ENOPKG) << "driver not loaded";

    fixture::LoadModule("8021q");
    ASSERT_EQ(Vlan(GET_VLAN_REALDEV_NAME_CMD, "eth0-peer", args), 0);
    EXPECT_STREQ(args.u.device2, "eth0");
    ASSERT_EQ(Vlan(GET_VLAN_VID_CMD, "eth0-peer", args), 0);
    EXPECT_EQ(args.u.VID, 10);

    EXPECT_EQ(Vlan(GET_VLAN_REALDEV_NAME_CMD, "eth0", args), EINVAL) << "no VLAN";
    EXPECT_EQ(Vlan(GET_VLAN_VID_CMD, "eth9", args), ENODEV) << "no interface";
    EXPECT_EQ(Vlan(ADD_VLAN_CMD, "eth0", args), EOPNOTSUPP);

    fixture::ArmFault("/net/eth0-peer", "vlan", 2, EIO);
    EXPECT_EQ(Vlan(GET_VLAN_VID_CMD, "eth0-peer", args), 0);
    EXPECT_EQ(Vlan(GET_VLAN_VID_CMD, "eth0-peer", args), EIO);
}

TEST(NetEmulation, LinkFactsOfTheCardReplaceTheVeths)
{
    ethtool_cmd cmd;
    ASSERT_EQ(LinkFacts("eth0", cmd), 0);
    EXPECT_EQ(ethtool_cmd_speed(&cmd), 10000U) << "the veth's own figure";
    EXPECT_EQ(cmd.duplex, DUPLEX_FULL);

    fixture::CardLink("eth0", 100, 0);
    ASSERT_EQ(LinkFacts("eth0", cmd), 0);
    EXPECT_EQ(ethtool_cmd_speed(&cmd), 100U);
    EXPECT_EQ(cmd.duplex, DUPLEX_HALF);
    ASSERT_EQ(LinkFacts("eth0-peer", cmd), 0);
    EXPECT_EQ(ethtool_cmd_speed(&cmd), 10000U) << "state is per interface";
    EXPECT_EQ(LinkFacts("eth9", cmd), ENODEV) << "the kernel's answer stands";

    fixture::ArmFault("/net/eth0", "ethtool", 0, EOPNOTSUPP);
    EXPECT_EQ(LinkFacts("eth0", cmd), EOPNOTSUPP);

    // Other ethtool requests go to the kernel untouched.
    Sock sock;
    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    struct ifreq ifr {
    };
    strcpy(ifr.ifr_name, "eth0");
    ifr.ifr_data = reinterpret_cast<char *>(&info);
    ASSERT_EQ(PLATIoctl(sock.fd(), SIOCETHTOOL, &ifr), 0) << strerror(errno);
    EXPECT_STREQ(info.driver, "veth");
}
