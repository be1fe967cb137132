// Address settings kept in the interface configuration files, the DHCP
// test, the address readers built on the listing, the host name and the
// default gateway.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "net_lock_holder.h"
#include "net_paths.h"
#include "qlib_err.h"
#include "qorv_net.h"

namespace
{

// Prefix of a lease file path: DhcpInfo adds the interface name and ".info", so eth0 gives
// "/etc/dhcpc/dhcpcd-eth0.info".
const std::string kDhcpInfo = "/etc/dhcpc/dhcpcd-";

void Ifcfg(const std::string &name, const std::string &content)
{
    fixture::WriteFile(kIfcfg + name, content);
}

void DhcpInfo(const std::string &name, const std::string &content)
{
    fixture::WriteFile(kDhcpInfo + name + ".info", content);
}

} // namespace

// Quotes and spaces around '=' or the value are accepted, the value is matched case-sensitively
// ("DHCP" is not DHCP), and a commented line is ignored in favour of the real one.
TEST(NetIsDHCP, AnswersFromBootProto)
{
    const struct {
        const char *szFile;
        bool dhcp;
    } cases[] = {
        {"BOOTPROTO=dhcp\n", true},  {"BOOTPROTO=\"dhcp\"\n", true}, {"BOOTPROTO=static\n", false},
        {"BOOTPROTO=DHCP\n", false}, {"BOOTPROTO = dhcp \n", true},  {"#BOOTPROTO=dhcp\nBOOTPROTO=none\n", false},
    };
    for (const auto &c : cases) {
        Ifcfg("eth0", c.szFile);
        EXPECT_EQ(BlQORVLnxIsDHCP("eth0"), c.dhcp) << c.szFile;
        EXPECT_EQ(fixture::ReadFile(kIfcfg + "eth0"), c.szFile) << "a file with BOOTPROTO is not changed";
    }
    QLIBCErrSetCode(0);
    // false alone cannot tell an error from a static interface, so the error record is checked
    // too.
    EXPECT_FALSE(BlQORVLnxIsDHCP(""));
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(NetIsDHCP, MissingBootProtoIsStaticAndWrittenSo)
{
    // With no BOOTPROTO line the interface counts as static; the line "BOOTPROTO=static" is
    // appended to the file and the failed read is logged.
    Ifcfg("eth0", "DEVICE=eth0\nIPADDR=192.168.1.5\n");
    EXPECT_FALSE(BlQORVLnxIsDHCP("eth0"));
    EXPECT_EQ(fixture::ReadFile(kIfcfg + "eth0"), "DEVICE=eth0\nIPADDR=192.168.1.5\nBOOTPROTO=static\n");
    EXPECT_TRUE(fixture::SyslogHas("BlQORVLnxIsDHCP("));
    EXPECT_TRUE(fixture::SyslogHas("Get BOOTPROTO failed.(2000)"));

    // A value too long to be a protocol name is not replaced.
    std::string szLong = "BOOTPROTO=dhcp-and-then-some-more\n";
    Ifcfg("eth1", szLong);
    EXPECT_FALSE(BlQORVLnxIsDHCP("eth1"));
    EXPECT_EQ(fixture::ReadFile(kIfcfg + "eth1"), szLong);
}

TEST(NetGetIfIPConfig, StaticFromIfcfgAndDhcpFromLease)
{
    Ifcfg("eth0", "BOOTPROTO=static\nIPADDR=192.168.1.5\nNETMASK=255.255.255.0\n");
    QORVNETINFO info;
    // Fill with 0x5A so that any field the call does not set shows up.
    memset(&info, 0x5A, sizeof(info));
    ASSERT_EQ(QORVNetGetIfIPConfig("eth0", &info), 0);
    EXPECT_EQ(info.nType, QORV_NET_TYPE_STATIC);
    EXPECT_STREQ(info.szIP, "192.168.1.5");
    EXPECT_STREQ(info.szMask, "255.255.255.0");

    // With DHCP the address and mask come from the lease file; the IPADDR and NETMASK in the ifcfg
    // file are ignored.
    Ifcfg("eth0", "BOOTPROTO=dhcp\nIPADDR=192.168.1.5\nNETMASK=255.255.255.0\n");
    DhcpInfo("eth0", "IPADDR=10.1.2.3\nNETMASK=255.0.0.0\nGATEWAY=10.0.0.1\n");
    ASSERT_EQ(QORVNetGetIfIPConfig("eth0", &info), 0);
    EXPECT_EQ(info.nType, QORV_NET_TYPE_DHCP);
    EXPECT_STREQ(info.szIP, "10.1.2.3");
    EXPECT_STREQ(info.szMask, "255.0.0.0");
}

TEST(NetGetIfIPConfig, MissingAddressNetmaskOrLeaseFails)
{
    QORVNETINFO info;
    Ifcfg("eth0", "BOOTPROTO=static\nNETMASK=255.255.255.0\n");
    EXPECT_EQ(QORVNetGetIfIPConfig("eth0", &info), -1) << "no IPADDR";
    Ifcfg("eth0", "BOOTPROTO=static\nIPADDR=192.168.1.5\n");
    EXPECT_EQ(QORVNetGetIfIPConfig("eth0", &info), -1) << "no NETMASK";
    Ifcfg("eth0", "BOOTPROTO=dhcp\nIPADDR=192.168.1.5\nNETMASK=255.255.255.0\n");
    // A missing lease file fails the call and leaves ERR_OPEN in the error record.
    EXPECT_EQ(QORVNetGetIfIPConfig("eth0", &info), -1) << "DHCP without a lease file";
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);

    QLIBCErrSetCode(0);
    // Each null argument is refused and logged by its condition.
    EXPECT_EQ(QORVNetGetIfIPConfig(nullptr, &info), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QORVNetGetIfIPConfig("eth0", nullptr), -1);
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (((void *)0) != szIfname)=[0]"));
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (NULL != pNetInfo)=[0]"));
}

TEST(NetLnxGetIP, ConfiguredAddressOfListedInterfaces)
{
    fixture::SetLinkUp("eth0");
    fixture::SetLinkUp("eth0-peer");
    Ifcfg("eth0", "BOOTPROTO=static\nIPADDR=192.168.1.5\n");
    Ifcfg("eth0-peer", "BOOTPROTO=dhcp\n");
    DhcpInfo("eth0-peer", "IPADDR=10.1.2.3\n");

    // Return values: 1 when the interface is listed and has an address, 0 when it is not listed,
    // -1 when its configuration has no address.
    char szIP[20];
    EXPECT_EQ(QORVLnxGetIP("eth0", szIP, sizeof(szIP)), 1);
    EXPECT_STREQ(szIP, "192.168.1.5");
    EXPECT_EQ(QORVLnxGetIP("eth0-peer", szIP, sizeof(szIP)), 1);
    EXPECT_STREQ(szIP, "10.1.2.3");

    // Filling with 'x' shows that the "not listed" case zeroes the whole buffer, not just its
    // first byte.
    memset(szIP, 'x', sizeof(szIP));
    EXPECT_EQ(QORVLnxGetIP("eth1", szIP, sizeof(szIP)), 0) << "not listed";
    EXPECT_EQ(std::string(szIP, sizeof(szIP)), std::string(sizeof(szIP), '\0'));

    // No IPADDR: the call returns -1 and leaves an empty string where "old" was.
    Ifcfg("eth0", "BOOTPROTO=static\n");
    strcpy(szIP, "old");
    EXPECT_EQ(QORVLnxGetIP("eth0", szIP, sizeof(szIP)), -1);
    EXPECT_STREQ(szIP, "");
    EXPECT_TRUE(fixture::SyslogHas("Failed to QLIBCFileGetKeyValue(IPADDR) qorverr=[0x2000]"));

    QLIBCErrSetCode(0);
    // A zero buffer size is refused with ERR_BAD_PARAMETER.
    EXPECT_EQ(QORVLnxGetIP("eth0", szIP, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(NetGetCard1, ByPlaceInTheListingOrByConfiguredAddress)
{
    fixture::SetLinkUp("eth0");
    fixture::SetLinkUp("eth0-peer");
    Ifcfg("eth0", "BOOTPROTO=static\nIPADDR=192.168.1.5\nNETMASK=255.255.255.0\n");
    Ifcfg("eth0-peer", "BOOTPROTO=static\nIPADDR=10.0.0.2\nNETMASK=255.0.0.0\n");
    std::vector<QLIBNETIFINFO> rec(QORV_NET_MAX_IF);
    // The listing holds both up links, so indexes 0 and 1 are valid and 2 is past the end.
    ASSERT_EQ(QLIBNetGetInterfaceInfo(rec.data(), QORV_NET_MAX_IF, QLIB_NET_IF_DEFAULT), 2);

    QORVNETINFO info;
    memset(&info, 0x5A, sizeof(info));
    ASSERT_EQ(QORVNetGetCard1(0, nullptr, &info), 1);
    EXPECT_STREQ(info.szIfname, "eth0");
    EXPECT_EQ(0, memcmp(info.hwaddr, rec[0].hwaddr, sizeof(info.hwaddr)));
    EXPECT_EQ(info.nLink, 1);
    EXPECT_EQ(info.nType, QORV_NET_TYPE_STATIC);
    EXPECT_STREQ(info.szIP, "192.168.1.5");
    EXPECT_STREQ(info.szMask, "255.255.255.0");

    // With an address given, the interface whose configured address matches is chosen, whatever
    // the index.
    ASSERT_EQ(QORVNetGetCard1(0, "10.0.0.2", &info), 1);
    EXPECT_STREQ(info.szIfname, "eth0-peer");
    EXPECT_STREQ(info.szMask, "255.0.0.0");

    // An index past the listing or an address no interface has returns 0. Index 32, -1 or a null
    // output is refused with -1 instead.
    EXPECT_EQ(QORVNetGetCard1(2, nullptr, &info), 0) << "only two interfaces";
    EXPECT_EQ(QORVNetGetCard1(0, "10.0.0.3", &info), 0) << "no interface has that address";
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVNetGetCard1(32, nullptr, &info), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QORVNetGetCard1(-1, nullptr, &info), -1);
    EXPECT_EQ(QORVNetGetCard1(0, nullptr, nullptr), -1);

    // The configuration cannot be read: the interface is known, the call fails.
    Ifcfg("eth0", "BOOTPROTO=static\n");
    EXPECT_EQ(QORVNetGetCard1(0, nullptr, &info), -1);
}

TEST(NetGetCard1, BondAloneAndNoInterface)
{
    EXPECT_EQ(QORVNetGetCard1(0, nullptr, nullptr), -1);
    QORVNETINFO info;
    EXPECT_EQ(QORVNetGetCard1(0, nullptr, &info), 0);
    EXPECT_TRUE(fixture::SyslogHas("QORVNetGetCard1("));
    EXPECT_TRUE(fixture::SyslogHas("): No interface."));

    // eth0 is renamed so that only a bond-named link is up.
    fixture::RenameLink("eth0", "bond0");
    fixture::SetLinkUp("bond0"); // its peer stays down: not running
    Ifcfg("bond0", "BOOTPROTO=static\nIPADDR=192.168.1.5\nNETMASK=255.255.255.0\n");
    // The bond is listed and returned with nLink 0. The peer link, never set up, is not listed, so
    // index 1 finds nothing.
    ASSERT_EQ(QORVNetGetCard1(0, nullptr, &info), 1);
    EXPECT_STREQ(info.szIfname, "bond0");
    EXPECT_EQ(info.nLink, 0);
    EXPECT_EQ(QORVNetGetCard1(1, nullptr, &info), 0);
}

TEST(NetLnxGetHostname, NameWithoutDomain)
{
    const struct {
        const char *szHost;
        int ret;
        const char *szOut;
    } cases[] = {{"store.local", 1, "store"}, {"nas", 1, "nas"}, {".local", 0, ""}, {"", 0, ""}};
    for (const auto &c : cases) {
        ASSERT_EQ(sethostname(c.szHost, strlen(c.szHost)), 0);
        char szOut[64];
        strcpy(szOut, "old");
        EXPECT_EQ(QORVLnxGetHostname(szOut), c.ret) << c.szHost;
        EXPECT_STREQ(szOut, c.szOut) << c.szHost;
    }
    // QORVLnxGetHostname takes no size; every caller here passes 64 bytes, so a 64-character name
    // fails with ERR_STEP_FAILED.
    std::string szLongest(64, 'n');
    ASSERT_EQ(sethostname(szLongest.c_str(), szLongest.size()), 0);
    char szOut[64];
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVLnxGetHostname(szOut), -1) << "64 characters and the NUL do not fit";
    EXPECT_EQ(QLIBCErrGet(), ERR_STEP_FAILED);
}

TEST(NetLnxGetHostname, HostLockBusyFails)
{
    // Another holder keeps the host lock exclusively, so the read fails with ERR_LOCK.
    nettest::LockHolder holder(QLIB_LOCK_HOST | QLIB_LOCK_EXCLUSIVE);
    ASSERT_TRUE(holder.Held());
    char szOut[64];
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVLnxGetHostname(szOut), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_LOCK);
}

TEST(NetDefaultGatewayGet, GatewayOfTheDefaultRouteOnly)
{
    char szOut[16];
    // With no default route the call returns 0 and zeroes the whole buffer, as the 'x' fill shows.
    memset(szOut, 'x', sizeof(szOut));
    EXPECT_EQ(QORVNetDefaultGatewayGet(szOut, sizeof(szOut)), 0);
    EXPECT_EQ(std::string(szOut, sizeof(szOut)), std::string(sizeof(szOut), '\0')) << "no default route";

    fixture::AddAddress("eth0", "192.168.1.5/24");
    fixture::SetLinkUp("eth0");
    fixture::SetLinkUp("eth0-peer");
    // A route to a specific network is skipped; only the default route's gateway is returned.
    fixture::AddRoute({"10.0.0.0/8", "via", "192.168.1.254"});
    fixture::AddRoute({"default", "via", "192.168.1.1"});
    EXPECT_EQ(QORVNetDefaultGatewayGet(szOut, sizeof(szOut)), 0);
    EXPECT_STREQ(szOut, "192.168.1.1");

    // Never cut short: a buffer too small for the address is an error.
    char szSmall[8];
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVNetDefaultGatewayGet(szSmall, sizeof(szSmall)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_STREQ(szSmall, "");
}

TEST(NetDefaultGatewayGet, UnknownTableFormatFails)
{
    // A table whose header lacks the columns the reader expects, so it cannot be parsed.
    fixture::WriteFile("/tmp/net/route", "Iface\tDestination\tGateway\n"
                                         "eth0\t00000000\t0101A8C0\t0003\n");
    // The network folder of this process only: /proc/net is /proc/self/net.
    ASSERT_EQ(mount("/tmp/net", "/proc/self/net", nullptr, MS_BIND, nullptr), 0) << strerror(errno);
    char szOut[16];
    EXPECT_EQ(QORVNetDefaultGatewayGet(szOut, sizeof(szOut)), -1);
    // Unmount before checking the log, so that later tests read the real routing table.
    umount("/proc/self/net");
    EXPECT_TRUE(fixture::SyslogHas("Unknow kernel routing table format, errno=["));
}

// A caller that gets -1 reads the error record to tell a routing table it
// could not read from one it could not make sense of.
TEST(NetDefaultGatewayGet, FailuresSayWhy)
{
    fixture::WriteFile("/tmp/net/route", "Iface\tDestination\tGateway\n"
                                         "eth0\t00000000\t0101A8C0\t0003\n");
    // Creates the folder with no route file in it, so the call cannot open a table at all.
    fixture::WriteFile("/tmp/nonet/.keep", "");
    const struct {
        const char *szDir;
        int code;
    } cases[] = {
        {"/tmp/net", ERR_BAD_FORMAT}, {"/tmp/nonet", ERR_OPEN}, // no routing table at all
    };
    for (const auto &c : cases) {
        // The network folder of this process only: /proc/net is /proc/self/net.
        ASSERT_EQ(mount(c.szDir, "/proc/self/net", nullptr, MS_BIND, nullptr), 0) << strerror(errno);
        char szOut[16];
        // Clearing the record first ties the code to this call.
        QLIBCErrSetCode(ERR_NONE);
        EXPECT_EQ(QORVNetDefaultGatewayGet(szOut, sizeof(szOut)), -1) << c.szDir;
        // Unmount before checking the record, so that the next case mounts over the real folder
        // and not a stacked one.
        umount("/proc/self/net");
        EXPECT_EQ(QLIBCErrGet(), c.code) << c.szDir;
    }
}
