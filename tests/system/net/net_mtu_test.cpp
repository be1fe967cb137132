// MTU and link facts on the sandbox's real veth links, with the card's
// speed and the VLANs the platform layer stands in for: reading, setting
// on the card, writing the settings keys, and the updater's MTU change.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "fixture.h"
#include "net_lock_holder.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_net.h"

namespace
{

const char *const kInfo = "/etc/qorvinfo.conf";

// "<name>_mtu" of the settings as read back, "<absent>" when missing.
std::string MtuKey(const std::string &name)
{
    char szValue[32] = "";
    if (QLIBCFileGetKeyValue(kInfo, (name + "_mtu").c_str(), szValue, sizeof(szValue), 0) <= 0) {
        return "<absent>";
    }
    return szValue;
}

void Appliance(const fixture::KeyValues &info)
{
    fixture::Appliance a;
    a.info = info;
    fixture::LayOut(a);
}

// eth0 with a VLAN eth0.10 on it (the veth peer renamed), both up.
void Eth0WithVlan10()
{
    fixture::RenameLink("eth0-peer", "eth0.10");
    fixture::MakeVlan("eth0.10", "eth0", 10);
    fixture::SetLinkUp("eth0");
    fixture::SetLinkUp("eth0.10");
}

} // namespace

TEST(NetGetMTUSetting, KernelsMtuOfTheInterface)
{
    EXPECT_EQ(QORVNetGetMTUSetting("eth0"), 1500);
    fixture::SetLinkMtu("eth0", 9000);
    EXPECT_EQ(QORVNetGetMTUSetting("eth0"), 9000);
    EXPECT_EQ(QORVNetGetMTUSetting("lo"), 65536);
    EXPECT_EQ(QORVNetGetMTUSetting("eth9"), 0) << "the kernel refuses: 0, not -1";

    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVNetGetMTUSetting(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // 16 characters would reach the kernel cut to the 15 of "eth0aaaaaaaaaaa".
    EXPECT_EQ(QORVNetGetMTUSetting("eth0aaaaaaaaaaab"), -1);
    EXPECT_TRUE(fixture::SyslogHas("interface name is too long"));
}

TEST(NetGetEthInfo, SpeedDuplexAndMtuOfTheCard)
{
    const struct {
        int speed, duplex; // what the card reports
        int nSpeed, nDuplex;
    } cases[] = {{10, 0, 10, 0}, {100, 1, 100, 1}, {1000, 1, 1000, 1}, {10000, 1, 10000, 1}, {2500, 2, -1, -1}};
    fixture::SetLinkMtu("eth0", 4000);
    for (const auto &c : cases) {
        fixture::CardLink("eth0", c.speed, c.duplex);
        QORVNETETHINFO eth = {0, 0, 0};
        EXPECT_EQ(QORVNetGetEthInfo(&eth, "eth0"), 0) << c.speed;
        EXPECT_EQ(eth.nSpeed, c.nSpeed) << c.speed;
        EXPECT_EQ(eth.nDuplex, c.nDuplex) << c.speed;
        EXPECT_EQ(eth.nMTU, 4000) << c.speed;
    }
}

TEST(NetGetEthInfo, DriverWithoutLinkFactsAndFailures)
{
    // The veth itself reports 10000 Mb/s, full duplex.
    QORVNETETHINFO eth = {0, 0, 0};
    ASSERT_EQ(QORVNetGetEthInfo(&eth, "eth0"), 0);
    EXPECT_EQ(eth.nSpeed, 10000);

    fixture::ArmFault("/net/eth0", "ethtool", 1, EOPNOTSUPP);
    eth = {77, 7, 0};
    EXPECT_EQ(QORVNetGetEthInfo(&eth, "eth0"), 0) << "no link facts is no failure";
    EXPECT_EQ(eth.nSpeed, 77);
    EXPECT_EQ(eth.nDuplex, 7);
    EXPECT_EQ(eth.nMTU, 1500);

    fixture::ArmFault("/net/eth0", "ethtool", 2, EIO);
    EXPECT_EQ(QORVNetGetEthInfo(&eth, "eth0"), -1);
    EXPECT_EQ(QORVNetGetEthInfo(&eth, "eth9"), -1) << "no such interface";
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVNetGetEthInfo(&eth, "eth0aaaaaaaaaaab"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QORVNetGetEthInfo(nullptr, "eth0"), -1);
}

TEST(NetVlanGet, RealDeviceAndIdOfAVlan)
{
    QORVNETVLANINFO vlan;
    EXPECT_EQ(QORVNetVlanGet("eth0-peer", &vlan), 0) << "no 802.1Q driver loaded";

    Eth0WithVlan10();
    ASSERT_EQ(QORVNetVlanGet("eth0.10", &vlan), 1);
    EXPECT_STREQ(vlan.szIfname, "eth0.10");
    EXPECT_STREQ(vlan.szRealDev, "eth0");
    EXPECT_EQ(vlan.ulVid, 10U);

    memset(&vlan, 'x', sizeof(vlan));
    EXPECT_EQ(QORVNetVlanGet("eth0", &vlan), 0);
    EXPECT_STREQ(vlan.szIfname, "eth0");
    EXPECT_STREQ(vlan.szRealDev, "");
    EXPECT_EQ(QORVNetVlanGet("eth9", &vlan), 0);

    for (const char *szBad : {"", "eth0.10aaaaaaaaa"}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVNetVlanGet(szBad, &vlan), -1) << szBad;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << szBad;
    }
    EXPECT_EQ(QORVNetVlanGet("eth0", nullptr), -1);
}

TEST(NetSetMTUEth, SetsTheCardAndAVlansRealDeviceFirst)
{
    EXPECT_EQ(QORVNetSetMTUEth("9000", "eth0"), 0);
    EXPECT_EQ(fixture::LinkMtu("eth0"), 9000);

    // The veth refuses what no Ethernet card takes.
    EXPECT_EQ(QORVNetSetMTUEth("70000", "eth0"), -1);
    EXPECT_EQ(QORVNetSetMTUEth("60", "eth0"), -1);
    EXPECT_EQ(fixture::LinkMtu("eth0"), 9000);
    EXPECT_EQ(QORVNetSetMTUEth("1500", "eth9"), -1);

    for (const char *szBad : {"", "abc", "1500x", "99999999999"}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVNetSetMTUEth(szBad, "eth0"), -1) << szBad;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << szBad;
    }
    EXPECT_EQ(fixture::LinkMtu("eth0"), 9000);

    Eth0WithVlan10();
    EXPECT_EQ(QORVNetSetMTUEth("4000", "eth0.10"), 0);
    EXPECT_EQ(fixture::LinkMtu("eth0"), 4000);
    EXPECT_EQ(fixture::LinkMtu("eth0.10"), 4000);

    // The real device refuses: the VLAN is left alone.
    EXPECT_EQ(QORVNetSetMTUEth("70000", "eth0.10"), -1);
    EXPECT_EQ(fixture::LinkMtu("eth0.10"), 4000);

    // A VLAN that names itself as its real device.
    fixture::MakeVlan("eth0", "eth0", 1);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVNetSetMTUEth("1500", "eth0"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_STEP_FAILED);
}

TEST(NetConfSetMTUValue, WritesTheKeysOfTheInterfaceAndItsRealDevice)
{
    Appliance({{"eth0_mtu", "9000"}, {"hostname", "store"}});
    EXPECT_EQ(QORVNetConfSetMTUValue("1500", "eth0"), 0);
    EXPECT_EQ(fixture::ReadFile(kInfo), "eth0_mtu=\"1500\"\nhostname=\"store\"\n");

    Eth0WithVlan10();
    EXPECT_EQ(QORVNetConfSetMTUValue("4000", "eth0.10"), 0);
    EXPECT_EQ(MtuKey("eth0"), "4000");
    EXPECT_EQ(MtuKey("eth0.10"), "4000");
}

TEST(NetConfSetMTUValue, RefusesLineBreaksAndWaitsForTheInfoLock)
{
    Appliance({{"eth0_mtu", "9000"}});
    std::string szBefore = fixture::ReadFile(kInfo);
    const struct {
        const char *szValue;
        const char *szIfname;
    } bad[] = {{"1500\nadmin=\"1\"", "eth0"}, {"1500", "eth0=x"}, {"1500", "eth0aaaaaaaaaaab"}, {nullptr, "eth0"}};
    for (const auto &c : bad) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVNetConfSetMTUValue(c.szValue, c.szIfname), -1) << c.szIfname;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << c.szIfname;
    }
    EXPECT_EQ(fixture::ReadFile(kInfo), szBefore);

    nettest::LockHolder holder(QLIB_LOCK_QORVINFO | QLIB_LOCK_SHARED);
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(QORVNetConfSetMTUValue("1500", "eth0"), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to lock qorvinfo [0x0400"));
    EXPECT_EQ(fixture::ReadFile(kInfo), szBefore);
}

TEST(NetSetMTUValue, BelowGigabitOnlyTheSettingsChange)
{
    Appliance({{"eth0_mtu", "9000"}});
    fixture::SetLinkMtu("eth0", 9000);
    fixture::CardLink("eth0", 100);
    EXPECT_EQ(QORVNetSetMTUValue("1500", "eth0"), 0);
    EXPECT_EQ(fixture::LinkMtu("eth0"), 9000) << "a card at 100 Mb/s is not touched";
    EXPECT_EQ(MtuKey("eth0"), "1500");
}

TEST(NetSetMTUValue, AtGigabitTheCardIsSetAndGivenTimeToSettle)
{
    Appliance({{"eth0_mtu", "9000"}});
    fixture::SetLinkMtu("eth0", 9000);
    fixture::CardLink("eth0", 1000);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(QORVNetSetMTUValue("1500", "eth0"), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(fixture::LinkMtu("eth0"), 1500);
    EXPECT_EQ(MtuKey("eth0"), "1500");
}

// The updater puts the user's MTU back at its exit: when the card cannot
// take it, the failure is reported and logged, and the settings still hold
// what the user had.
TEST(NetSetMTUValue, FailedCardStillLeavesTheSettingsAsAsked)
{
    Appliance({{"eth0_mtu", "1500"}});
    // The veth's own 10000 Mb/s: the card is set, and refuses.
    EXPECT_EQ(QORVNetSetMTUValue("65536", "eth0"), -1);
    EXPECT_EQ(fixture::LinkMtu("eth0"), 1500);
    EXPECT_EQ(MtuKey("eth0"), "65536");
    EXPECT_TRUE(fixture::SyslogHas("Failed to ifconfig MTU Value(0x"));

    // The link facts cannot be read: the card is taken as 100 Mb/s.
    fixture::ArmFault("/net/eth0", "ethtool", 0, EIO);
    EXPECT_EQ(QORVNetSetMTUValue("9000", "eth0"), -1);
    EXPECT_EQ(fixture::LinkMtu("eth0"), 1500);
    EXPECT_EQ(MtuKey("eth0"), "9000");
    EXPECT_TRUE(fixture::SyslogHas("Can not get EthInfo("));
}

TEST(NetSetMTUValue, SettingsThatCannotBeWrittenFail)
{
    Appliance({{"eth0_mtu", "9000"}});
    fixture::CardLink("eth0", 100);
    nettest::LockHolder holder(QLIB_LOCK_QORVINFO | QLIB_LOCK_EXCLUSIVE);
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(QORVNetSetMTUValue("1500", "eth0"), -1);
    EXPECT_EQ(MtuKey("eth0"), "9000");
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVNetSetMTUValue(nullptr, "eth0"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}
