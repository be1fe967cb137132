// Link aggregation: bonds read from the bonding driver (its sysfs files and
// its status, which the platform layer answers here), and bonds created,
// removed and changed through the interface configuration files, with the
// network restart and the "net/ifname_change" hooks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_netsvc.h"
#include "fixture_plugin.h"
#include "net_paths.h"
#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_net.h"

namespace
{

// The network script that SetUp swaps for a fake tool; NetworkRuns reads back its recorded calls,
// and one restart shows up as kStopStart.
const std::string kRcNetwork = "/etc/rc.network";
// Hook event that the bond tests expect around a change of interface names, once with "--pre" and
// once with "--post"; a change that keeps the same names, such as a new mode, runs no hook.
const std::string kEvent = "net/ifname_change";
// eth0 starts static with an address. CreateThenRemove expects bond0 to take these address keys,
// and expects eth0 to get them back when the bond is removed.
const std::string kEth0 = "DEVICE=eth0\nBOOTPROTO=static\nIPADDR=192.168.1.5\nNETMASK=255.255.255.0\nONBOOT=yes\n";
// eth1 uses DHCP, so after a removal its file can be told apart from the bond's static settings
// and from a slave's "none".
const std::string kEth1 = "DEVICE=eth1\nBOOTPROTO=dhcp\nONBOOT=yes\n";
// A third static interface for the three-slave and single-slave-file cases;
// FailedCreateRestoresOnlyItsOwnCopies checks that its file comes through unchanged.
const std::string kEth2 = "DEVICE=eth2\nBOOTPROTO=static\nIPADDR=10.0.0.2\nNETMASK=255.0.0.0\nONBOOT=yes\n";

using Keys = std::map<std::string, std::string>;

// The pairs of an interface file, each line as written ("%s=%s\n").
Keys IfcfgKeys(const std::string &name)
{
    // A std::map makes the comparisons ignore line order. A key that appears twice keeps its last
    // value. Values keep any quotes they were written with, as BONDING_OPTS shows.
    Keys keys;
    std::istringstream lines(fixture::ReadFile(kIfcfg + name));
    std::string line;
    while (std::getline(lines, line)) {
        // Splitting at the first '=' keeps values that hold more '=' whole: "BONDING_OPTS=\"mode=4
        // ...\"" gives the key BONDING_OPTS and the full quoted option string.
        size_t eq = line.find('=');
        if (eq != std::string::npos) {
            keys[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return keys;
}

// Precondition: slaves.size() must not exceed the rgszSlave array. The cases here pass at most
// three names.
QORVLINKAGGR Bond(int mode, const std::vector<std::string> &slaves, const char *szBond = "bond0")
{
    QORVLINKAGGR agg;
    // Zeroing first leaves blNoPartner at 0 and every unused slave slot as an empty string, which
    // is what Get and Set see for the slots past nSlave.
    memset(&agg, 0, sizeof(agg));
    // Copying at most size-1 bytes into the zeroed field always leaves a terminating NUL, even
    // when a name is too long.
    strncpy(agg.szBond, szBond, sizeof(agg.szBond) - 1);
    agg.nMode = mode;
    agg.nSlave = static_cast<int32_t>(slaves.size());
    for (size_t i = 0; i < slaves.size(); ++i) {
        strncpy(agg.rgszSlave[i], slaves[i].c_str(), sizeof(agg.rgszSlave[i]) - 1);
    }
    return agg;
}

// The full change: the tests show it restarts the network script and, when interface names change,
// runs the hook before and after.
int Set(const QORVLINKAGGR &agg)
{
    return QORVNetLinkAggrSet(&agg);
}

// Writes only the configuration files. Tests use it to lay out an existing bond with no restart
// and no hook run, so that later checks for exactly one stop/start see only the Set under test.
int Write(const QORVLINKAGGR &agg)
{
    return QORVNetLinkAggrConfWrite(&agg);
}

// The argument lists of each call to the fake network script, oldest first.
std::vector<std::vector<std::string>> NetworkRuns()
{
    return fixture::ToolCalls(kRcNetwork);
}

// A single restart: stop, then start. Even a failed creation is expected to leave exactly this.
const std::vector<std::vector<std::string>> kStopStart = {{"stop"}, {"start"}};

class LinkAggr : public testing::Test
{
  protected:
    // Order matters: the layout first, then clearing what earlier cases left, then the fake
    // script, fresh ifcfg files and the hook, so that every case starts with no bond, no recorded
    // runs and known slave files.
    void SetUp() override
    {
        fixture::LayOut(fixture::Appliance{});
        // What an earlier case of the same sandbox left: bonds, hook runs,
        // saved copies.
        for (const char *szPath : {"/sys/class/net/bond0", "/sys/module/bonding", "/run/qorvemu/net/bond0",
                                   "/run/fake/hooks", "/etc/sysconfig/network-scripts"}) {
            fixture::RemoveTree(szPath);
        }
        // Installing the fake tool again also empties its call log; CreateThenRemove depends on
        // this when it calls FakeTool a second time.
        fixture::FakeTool(kRcNetwork);
        fixture::WriteFile(kIfcfg + "eth0", kEth0);
        fixture::WriteFile(kIfcfg + "eth1", kEth1);
        fixture::WriteFile(kIfcfg + "eth2", kEth2);
        // Registers the "watch" hook for the name-change event. Each run is recorded with its
        // arguments and environment, and HookRuns returns those records.
        fixture::PluginHook(kEvent, "watch");
    }

    // The hook's variables of the change, "--pre" then "--post".
    std::vector<std::string> HookLists()
    {
        // Each hook run becomes one line: its first argument, then the seven variables in a fixed
        // order, with "-" for an unset one. A two-slave creation gives "--pre ORIGIN_IFNAME_NUM=2
        // ORIGIN_IFNAME_1=eth0 ORIGIN_IFNAME_2=eth1 IFNAME_NUM=1 IFNAME_1=bond0 IFNAME_2=-
        // RESULT=0".
        std::vector<std::string> out;
        for (const fixture::HookRun &run : fixture::HookRuns()) {
            std::string text = run.args.empty() ? "" : run.args[0];
            for (const char *szVar : {"ORIGIN_IFNAME_NUM", "ORIGIN_IFNAME_1", "ORIGIN_IFNAME_2", "IFNAME_NUM",
                                      "IFNAME_1", "IFNAME_2", "RESULT"}) {
                auto it = run.env.find(szVar);
                text.append(" ").append(szVar).append("=").append(it == run.env.end() ? "-" : it->second);
            }
            out.push_back(text);
        }
        return out;
    }
};

} // namespace

TEST_F(LinkAggr, ReadsModeSlavesAndPartner)
{
    // mode is the nMode expected from Get for the driver's mode text; noPartner is the expected
    // blNoPartner.
    const struct {
        const char *szName;
        const char *szMode;
        std::string status;
        int mode;
        int noPartner;
    } cases[] = {
        {"802.3ad with a partner", "802.3ad 4", fixture::BondStatus8023ad("00:11:32:aa:bb:cc"), 1, 0},
        {"802.3ad without a partner", "802.3ad 4", fixture::BondStatus8023ad("00:00:00:00:00:00"), 1, 1},
        {"802.3ad, partner blank", "802.3ad 4", fixture::BondStatus8023ad(" \t"), 1, 1},
        {"802.3ad, no partner line", "802.3ad 4", "Bonding Mode: IEEE 802.3ad Dynamic link aggregation\n", 1, 1},
        {"balance-alb", "balance-alb 6", "", 2, 0},
        {"active-backup", "active-backup 1", "", 3, 0},
        {"broadcast: unsupported", "broadcast 3", "", 0, 0},
    };
    // The partner counts as absent when its address is all zeros, when it is blank, or when the
    // status has no partner line. A mode outside the three supported ones gives nMode 0 and a
    // syslog entry.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.szName);
        // The slaves are given out of order on purpose; Get must sort them.
        fixture::MakeBond("bond0", c.szMode, {"eth1", "eth0"}, c.status);
        QORVLINKAGGR agg;
        // Filling with 0x5A exposes any field Get leaves unset. The check on rgszSlave[2] shows
        // that Get also clears the slots past nSlave.
        memset(&agg, 0x5A, sizeof(agg));
        ASSERT_EQ(QORVNetLinkAggrGet("bond0", &agg), 0);
        EXPECT_STREQ(agg.szBond, "bond0");
        EXPECT_EQ(agg.nMode, c.mode);
        EXPECT_EQ(agg.blNoPartner, c.noPartner);
        ASSERT_EQ(agg.nSlave, 2);
        EXPECT_STREQ(agg.rgszSlave[0], "eth0") << "sorted";
        EXPECT_STREQ(agg.rgszSlave[1], "eth1");
        EXPECT_EQ(agg.rgszSlave[2][0], '\0');
    }
    EXPECT_TRUE(fixture::SyslogHas("Non-supported bonding mode [broadcast 3]"));

    // 802.3ad without the driver's status: no partner, and the gap is told.
    fixture::MakeBond("bond0", "802.3ad 4", {"eth0", "eth1"});
    QORVLINKAGGR agg;
    // Clearing the error record first proves that ERR_NO_ITEM comes from this call. Get still
    // returns 0 and only notes the missing status.
    QLIBCErrSetCode(0);
    ASSERT_EQ(QORVNetLinkAggrGet("bond0", &agg), 0);
    EXPECT_EQ(agg.blNoPartner, 1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_ITEM);
}

TEST_F(LinkAggr, ReadingNoBondOrABadName)
{
    QORVLINKAGGR agg;
    memset(&agg, 0x5A, sizeof(agg));
    // A bond the driver does not show is not an error: Get returns 0 with mode 0, no slaves, and
    // the requested name copied in.
    ASSERT_EQ(QORVNetLinkAggrGet("bond1", &agg), 0);
    EXPECT_EQ(agg.nMode, 0);
    EXPECT_EQ(agg.nSlave, 0);
    EXPECT_STREQ(agg.szBond, "bond1");

    // A slave listed twice, or a mode file that cannot be read.
    fixture::MakeBond("bond0", "802.3ad 4", {"eth0", "eth0"});
    QLIBCErrSetCode(0);
    // A slave listed twice fails the whole read with ERR_ITEM_EXISTS.
    EXPECT_EQ(QORVNetLinkAggrGet("bond0", &agg), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_ITEM_EXISTS);
    fixture::MakeBond("bond0", "802.3ad 4", {"eth0", "eth1"});
    // Without the mode file Get cannot read the bond and reports ERR_OPEN.
    unlink("/sys/class/net/bond0/bonding/mode");
    EXPECT_EQ(QORVNetLinkAggrGet("bond0", &agg), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);

    // Names that would be cut or lead out of the driver's folder.
    for (const char *szName : {"", ".", "..", "../bond0", "bond0/..", "bond0123456789ab"}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVNetLinkAggrGet(szName, &agg), -1) << szName;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << szName;
    }
    EXPECT_EQ(QORVNetLinkAggrGet(nullptr, &agg), -1);
    EXPECT_EQ(QORVNetLinkAggrGet("bond0", nullptr), -1);
}

TEST_F(LinkAggr, SlaveListsAndRecords)
{
    // The driver's list uses mixed tabs and spaces. PhyGet splits on any whitespace and keeps the
    // driver's order (eth2 first), unlike Get, which sorts.
    fixture::WriteFile("/sys/class/net/bond0/bonding/slaves", "eth2\teth0  eth1\n");
    QORVLINKAGGR agg = Bond(1, {});
    // The caller owns the list it allocates and passes it to PhyGet by address; it is freed once
    // the names have been checked.
    PQLIBSZLIST psl = QLIBCSzListAlloc(1024);
    ASSERT_EQ(QORVNetLinkAggrPhyGet(&agg, &psl), 3);
    EXPECT_STREQ(QLIBCSzListGet(psl, 0), "eth2");
    EXPECT_STREQ(QLIBCSzListGet(psl, 2), "eth1");
    QLIBCSzListFree(psl);

    QORVLINKAGGR rec = Bond(1, {});
    // OptSlaveAdd keeps the slaves sorted as plain strings, so "eth10" sorts before "eth2" ('1' <
    // '2'). Adding eth3, eth1, eth10, eth2 gives eth1, eth10, eth2, eth3.
    for (const char *szName : {"eth3", "eth1", "eth10", "eth2"}) {
        ASSERT_EQ(QORVNetLinkAggrOptSlaveAdd(&rec, szName), 0);
    }
    EXPECT_STREQ(rec.rgszSlave[0], "eth1");
    EXPECT_STREQ(rec.rgszSlave[1], "eth10");
    EXPECT_STREQ(rec.rgszSlave[3], "eth3");
    QLIBCErrSetCode(0);
    // A name that is already present is refused with ERR_ITEM_EXISTS, and the list is not touched.
    EXPECT_EQ(QORVNetLinkAggrOptSlaveAdd(&rec, "eth10"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_ITEM_EXISTS);
    EXPECT_EQ(QORVNetLinkAggrOptSlaveAdd(&rec, "eth/0"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // Fills the record to QORV_BOND_MAX_SLAVES. The next add then fails with ERR_LIST_FULL and
    // nSlave stays at the maximum.
    for (int i = rec.nSlave; i < QORV_BOND_MAX_SLAVES; ++i) {
        ASSERT_EQ(QORVNetLinkAggrOptSlaveAdd(&rec, ("lan" + std::to_string(i)).c_str()), 0);
    }
    EXPECT_EQ(QORVNetLinkAggrOptSlaveAdd(&rec, "lan99"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_LIST_FULL);
    EXPECT_EQ(rec.nSlave, QORV_BOND_MAX_SLAVES);
}

TEST_F(LinkAggr, CreateThenRemove)
{
    // nMode 1 writes the 802.3ad options (mode=4 with lacp_rate=fast). bond0 takes eth0's address
    // keys, and both slaves are rewritten with BOOTPROTO none and MASTER bond0.
    ASSERT_EQ(Set(Bond(1, {"eth0", "eth1"})), 0);
    EXPECT_EQ(IfcfgKeys("bond0"),
              (Keys{{"DEVICE", "bond0"},
                    {"BOOTPROTO", "static"},
                    {"IPADDR", "192.168.1.5"},
                    {"NETMASK", "255.255.255.0"},
                    {"ONBOOT", "yes"},
                    {"USERCTL", "no"},
                    {"BONDING_OPTS", "\"mode=4 use_carrier=0 miimon=100 updelay=100 lacp_rate=fast\""}}));
    EXPECT_EQ(IfcfgKeys("eth0"), (Keys{{"DEVICE", "eth0"},
                                       {"BOOTPROTO", "none"},
                                       {"ONBOOT", "yes"},
                                       {"USERCTL", "no"},
                                       {"MASTER", "bond0"},
                                       {"SLAVE", "yes"}}));
    EXPECT_EQ(IfcfgKeys("eth1"), (Keys{{"DEVICE", "eth1"},
                                       {"BOOTPROTO", "none"},
                                       {"ONBOOT", "yes"},
                                       {"USERCTL", "no"},
                                       {"MASTER", "bond0"},
                                       {"SLAVE", "yes"}}));
    // A successful creation leaves no ".saved" copies beside the slave files.
    EXPECT_FALSE(fixture::Exists(kIfcfg + "eth0.saved"));
    EXPECT_FALSE(fixture::Exists(kIfcfg + "eth1.saved"));
    EXPECT_EQ(NetworkRuns(), kStopStart);
    EXPECT_EQ(HookLists(), (std::vector<std::string>{
                               "--pre ORIGIN_IFNAME_NUM=2 ORIGIN_IFNAME_1=eth0 ORIGIN_IFNAME_2=eth1 IFNAME_NUM=1 "
                               "IFNAME_1=bond0 IFNAME_2=- RESULT=0",
                               "--post ORIGIN_IFNAME_NUM=2 ORIGIN_IFNAME_1=eth0 ORIGIN_IFNAME_2=eth1 IFNAME_NUM=1 "
                               "IFNAME_1=bond0 IFNAME_2=- RESULT=0",
                           }));

    // The driver now shows the bond; mode 0 gives its slaves back.
    fixture::MakeBond("bond0", "802.3ad 4", {"eth0", "eth1"}, fixture::BondStatus8023ad("00:11:32:aa:bb:cc"));
    // Installing the fake script again resets its call log, so one stop/start is expected again
    // below. The hook's two earlier runs stay recorded, which is why there are four lists.
    fixture::FakeTool(kRcNetwork);
    fixture::PluginHook(kEvent, "watch");
    // Mode 0 with no slaves removes the bond that the driver now shows.
    ASSERT_EQ(Set(Bond(0, {})), 0);
    EXPECT_FALSE(fixture::Exists(kIfcfg + "bond0"));
    EXPECT_EQ(IfcfgKeys("eth0"), (Keys{{"DEVICE", "eth0"},
                                       {"BOOTPROTO", "static"},
                                       {"IPADDR", "192.168.1.5"},
                                       {"NETMASK", "255.255.255.0"},
                                       {"ONBOOT", "yes"}}))
        << "eth0 takes the bond's address settings";
    EXPECT_EQ(IfcfgKeys("eth1"), (Keys{{"DEVICE", "eth1"}, {"BOOTPROTO", "dhcp"}, {"ONBOOT", "yes"}}))
        << "a slave's \"none\" is no address setting";
    EXPECT_TRUE(fixture::Exists(kIfcfg + "eth1.saved")) << "the copies of a removal stay";
    EXPECT_EQ(NetworkRuns(), kStopStart);
    std::vector<std::string> lists = HookLists();
    ASSERT_EQ(lists.size(), 4u);
    // The removal's hook runs mirror the creation's: bond0 is the origin, and eth0 and eth1 are
    // the new names.
    EXPECT_EQ(lists[2], "--pre ORIGIN_IFNAME_NUM=1 ORIGIN_IFNAME_1=bond0 ORIGIN_IFNAME_2=- IFNAME_NUM=2 "
                        "IFNAME_1=eth0 IFNAME_2=eth1 RESULT=0");
    EXPECT_EQ(lists[3], "--post ORIGIN_IFNAME_NUM=1 ORIGIN_IFNAME_1=bond0 ORIGIN_IFNAME_2=- IFNAME_NUM=2 "
                        "IFNAME_1=eth0 IFNAME_2=eth1 RESULT=0");
}

TEST_F(LinkAggr, ModeChangeRewritesWithoutHooks)
{
    // Writes bond0 in balance-alb mode (nMode 2) without a restart; MakeBond then makes the driver
    // show that same mode.
    ASSERT_EQ(Write(Bond(2, {"eth0", "eth1"})), 0);
    fixture::MakeBond("bond0", "balance-alb 6", {"eth0", "eth1"});
    QORVLINKAGGR agg;
    ASSERT_EQ(QORVNetLinkAggrGet("bond0", &agg), 0);

    // Asked for exactly what it is: nothing happens.
    ASSERT_EQ(QORVNetLinkAggrSet(&agg), 0);
    EXPECT_TRUE(NetworkRuns().empty());

    // A new mode rewrites the files and restarts the network. The interface names stay the same,
    // so no hook runs. active-backup adds primary= set to the first slave, eth0.
    agg.nMode = QORV_BOND_ACTIVE_BACKUP;
    ASSERT_EQ(QORVNetLinkAggrSet(&agg), 0);
    Keys bond = IfcfgKeys("bond0");
    EXPECT_EQ(bond["BONDING_OPTS"], "\"mode=active-backup use_carrier=0 miimon=100 updelay=100 primary=eth0\"");
    EXPECT_EQ(bond["IPADDR"], "192.168.1.5");
    EXPECT_EQ(bond["BOOTPROTO"], "static");
    EXPECT_EQ(IfcfgKeys("eth1")["MASTER"], "bond0");
    EXPECT_EQ(NetworkRuns(), kStopStart);
    EXPECT_TRUE(fixture::HookRuns().empty());
}

TEST_F(LinkAggr, NothingToDoAndRefusedRequests)
{
    // No bond, none asked for.
    ASSERT_EQ(Set(Bond(0, {})), 0);
    EXPECT_TRUE(NetworkRuns().empty());

    // nMode 4 and -1 are outside the accepted modes; an empty name or ".." is not a usable bond
    // name. Each is refused with ERR_BAD_PARAMETER.
    for (const QORVLINKAGGR &bad : {Bond(4, {"eth0", "eth1"}), Bond(-1, {"eth0", "eth1"}),
                                    Bond(1, {"eth0", "eth1"}, ""), Bond(1, {"eth0", "eth1"}, "..")}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVNetLinkAggrSet(&bad), -1) << bad.nMode << " " << bad.szBond;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
    EXPECT_EQ(QORVNetLinkAggrSet(nullptr), -1);
    EXPECT_TRUE(NetworkRuns().empty()) << "refused before the network is stopped";
    EXPECT_TRUE(fixture::HookRuns().empty());
}

TEST_F(LinkAggr, CreateWithOneSlaveFailsInTheWriter)
{
    QLIBCErrSetCode(0);
    // One slave is refused only by the file writer. By then the network is stopped and the "--pre"
    // hook has run, so the script still restarts, eth0's file stays as it was, and the "--post"
    // hook gets RESULT=-1.
    EXPECT_EQ(Set(Bond(1, {"eth0"})), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(fixture::ReadFile(kIfcfg + "eth0"), kEth0);
    EXPECT_FALSE(fixture::Exists(kIfcfg + "bond0"));
    EXPECT_EQ(NetworkRuns(), kStopStart) << "the network is started again after a failure";
    std::vector<std::string> lists = HookLists();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], "--pre ORIGIN_IFNAME_NUM=1 ORIGIN_IFNAME_1=eth0 ORIGIN_IFNAME_2=- IFNAME_NUM=1 "
                        "IFNAME_1=bond0 IFNAME_2=- RESULT=0");
    EXPECT_EQ(lists[1], "--post ORIGIN_IFNAME_NUM=1 ORIGIN_IFNAME_1=eth0 ORIGIN_IFNAME_2=- IFNAME_NUM=1 "
                        "IFNAME_1=bond0 IFNAME_2=- RESULT=-1");
}

TEST_F(LinkAggr, FailedCreateRestoresOnlyItsOwnCopies)
{
    // A copy an earlier removal left beside eth2, and eth1 a file no writer
    // can rewrite (a folder).
    fixture::WriteFile(kIfcfg + "eth2.saved", "DEVICE=eth2\nBOOTPROTO=none\nMASTER=bond9\nSLAVE=yes\n");
    unlink((kIfcfg + "eth1").c_str());
    // Replacing eth1's file with a folder makes the writer fail partway through a three-slave
    // creation.
    fixture::MakeDirs(kIfcfg + "eth1");
    EXPECT_EQ(Set(Bond(3, {"eth0", "eth1", "eth2"})), -1);
    EXPECT_EQ(fixture::ReadFile(kIfcfg + "eth0"), kEth0) << "the copy this call made went back";
    EXPECT_EQ(fixture::ReadFile(kIfcfg + "eth2"), kEth2) << "the stale copy was not restored";
    EXPECT_FALSE(fixture::Exists(kIfcfg + "bond0"));
    EXPECT_FALSE(fixture::Exists(kIfcfg + "eth0.saved"));
    EXPECT_FALSE(fixture::Exists(kIfcfg + "eth2.saved"));
    EXPECT_EQ(NetworkRuns(), kStopStart);
    ASSERT_EQ(HookLists().size(), 2u);
    EXPECT_EQ(fixture::HookRuns()[1].env["RESULT"], "-1");
    // Removing the folder lets the next SetUp write eth1's file again.
    fixture::RemoveTree(kIfcfg + "eth1");
}

TEST_F(LinkAggr, FailedChangePutsThePreviousFilesBack)
{
    // Lays out bond0 over eth0 and eth1 without a restart, then records the three files exactly so
    // they can be compared after the failed change.
    ASSERT_EQ(Write(Bond(1, {"eth0", "eth1"})), 0);
    fixture::MakeBond("bond0", "802.3ad 4", {"eth0", "eth1"}, fixture::BondStatus8023ad("00:11:32:aa:bb:cc"));
    std::map<std::string, std::string> before;
    for (const char *szName : {"bond0", "eth0", "eth1"}) {
        before[szName] = fixture::ReadFile(kIfcfg + szName);
    }
    unlink((kIfcfg + "eth2").c_str());
    // A folder in place of eth2's file makes adding eth2 fail during the change.
    fixture::MakeDirs(kIfcfg + "eth2");

    QORVLINKAGGR agg;
    ASSERT_EQ(QORVNetLinkAggrGet("bond0", &agg), 0);
    agg.nMode = QORV_BOND_BALANCE_ALB;
    ASSERT_EQ(QORVNetLinkAggrOptSlaveAdd(&agg, "eth2"), 0);
    // The change fails, and all three earlier files must come back byte for byte. No copy of eth0
    // is left behind.
    EXPECT_EQ(QORVNetLinkAggrSet(&agg), -1);
    for (const auto &[name, content] : before) {
        EXPECT_EQ(fixture::ReadFile(kIfcfg + name), content) << name;
    }
    EXPECT_FALSE(fixture::Exists(kIfcfg + "eth0.saved"));
    EXPECT_EQ(NetworkRuns(), kStopStart);
    EXPECT_TRUE(fixture::HookRuns().empty());
    // Removing the folder lets the next SetUp write eth2's file again.
    fixture::RemoveTree(kIfcfg + "eth2");
}

TEST_F(LinkAggr, SlaveFileBothWays)
{
    QORVLINKAGGR agg = Bond(1, {"eth0", "eth2"});
    // Flag 1 with a bond record turns eth2 into that bond's slave and keeps its previous file as
    // "eth2.saved".
    ASSERT_EQ(QORVNetLinkAggrConfSetSlave("eth2", 1, &agg), 0);
    EXPECT_EQ(IfcfgKeys("eth2"), (Keys{{"DEVICE", "eth2"},
                                       {"BOOTPROTO", "none"},
                                       {"ONBOOT", "yes"},
                                       {"USERCTL", "no"},
                                       {"MASTER", "bond0"},
                                       {"SLAVE", "yes"}}));
    EXPECT_EQ(fixture::ReadFile(kIfcfg + "eth2.saved"), kEth2);
    // Flag 0 needs no record; it brings eth2's previous file back from the saved copy.
    ASSERT_EQ(QORVNetLinkAggrConfSetSlave("eth2", 0, nullptr), 0);
    EXPECT_EQ(IfcfgKeys("eth2"), (Keys{{"DEVICE", "eth2"}, {"BOOTPROTO", "dhcp"}, {"ONBOOT", "yes"}}));

    // Names that are empty, hold path parts, or run to 17 characters are refused with
    // ERR_BAD_PARAMETER.
    for (const char *szName : {"", "..", "../../shadow", "eth0123456789abcd"}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVNetLinkAggrConfSetSlave(szName, 0, nullptr), -1) << szName;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
    // Making a slave needs a bond record, and that record's bond name is checked too.
    EXPECT_EQ(QORVNetLinkAggrConfSetSlave("eth2", 1, nullptr), -1);
    QORVLINKAGGR badBond = Bond(1, {"eth0", "eth2"}, "../x");
    EXPECT_EQ(QORVNetLinkAggrConfSetSlave("eth2", 1, &badBond), -1);
}
