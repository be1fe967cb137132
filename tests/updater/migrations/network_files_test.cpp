// Migrations of the network-facing files: the firewall rule files renamed
// for PPPoE and bonds, the retired balance-alb bond, the SNMP communities,
// the UPnP router entry of the default gateway, the web server's
// intermediate certificate and alternative-port sites, the static DNS
// server, the DDNS heartbeat and the wireless files of models without a
// wireless card. Each case runs the real updater from a row's build over
// the migrated system with a few old files and compares every
// configuration folder with the hand-written tree it should leave.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include "fixture.h"
#include "fixture_netsvc.h"
#include "fixture_tree.h"

namespace
{

// Prefix that an interface name completes into its ifcfg file, so kIfcfg + "bond0" names the
// bond's file; the bond and wireless cases build both their old and expected trees from it, so the
// two spellings always match.
const std::string kIfcfg = "/etc/sysconfig/network-scripts/ifcfg-";

// The unit runs on "bond0" when it is the only interface up that is no
// bond slave: the other end of the sandbox's veth plays the bond.
void RunOnBond()
{
    // Linux refuses to rename a link that is up, so the rename comes first; only then is the link
    // brought up, leaving "bond0" as the one non-slave interface up.
    fixture::RenameLink("eth0-peer", "bond0");
    fixture::SetLinkUp("bond0");
}

// Undoes RunOnBond in reverse order: the link must be down before the kernel lets it take back the
// name "eth0-peer", which later cases expect to find.
void NoBond()
{
    fixture::SetLinkUp("bond0", false);
    fixture::RenameLink("bond0", "eth0-peer");
}

// Takes away a bond MakeBond laid out.
void NoBondDriver()
{
    // Each path is removed as a whole tree, so a bond case leaves no bonding driver or bond0 entry
    // behind for the cases after it.
    for (const char *szPath : {"/sys/class/net/bond0", "/sys/module/bonding", "/run/qorvemu/net/bond0"}) {
        fixture::RemoveTree(szPath);
    }
}

} // namespace

// Cases without .expected expect the tree exactly as .old laid it out, so the first case checks
// that running both rename rows from 1525 leaves pppoe.conf where it was. From 1600 only the later
// row runs, which is why UpdateFirewallConf must not be logged there.
TEST(NetworkFileMigrations, FirewallRuleFilesFollowTheirInterfaces)
{
    // One small rule section shared by the PPPoE cases, so a comparison after a rename checks that
    // the content moved unchanged.
    const std::string rules = "[RULE_1]\nports=SYS:web\n";
    // The bond case gives no .old: eth0.conf comes from the migrated system, and its rules, here
    // ftp and web, reappear in bond0.conf. In the last case a folder at ppp0.conf, kept by a file
    // inside it, makes renaming onto it fail with errno 21, EISDIR on Linux; the row returns -1,
    // the walk exits 255 and the tree is compared unchanged.
    fixture::CheckMigrationCases({
        {.name = "from before both renames: the PPPoE rules end under their own name again",
         .build = 1525,
         .old = "@@ file /etc/firewall/pppoe.conf 0600\n" + rules,
         .logged = {"UpdateFirewallConf, err: 0"}},
        {.name = "between the renames: ppp0.conf becomes pppoe.conf",
         .build = 1600,
         .old = "@@ absent /etc/firewall/pppoe.conf\n@@ file /etc/firewall/ppp0.conf 0600\n" + rules,
         .expected = "@@ absent /etc/firewall/ppp0.conf\n@@ file /etc/firewall/pppoe.conf 0600\n" + rules,
         .notLogged = {"UpdateFirewallConf"}},
        {.name = "a unit on a bond: the first port's rules become the bond's",
         .build = 1525,
         .expected = "@@ absent /etc/firewall/eth0.conf\n"
                     "@@ file /etc/firewall/bond0.conf\n[RULE_1]\nports=SYS:ftp,web\n",
         .setUp = RunOnBond,
         .tearDown = NoBond},
        {.name = "the PPPoE rules cannot be renamed: both rows fail, nothing is lost",
         .build = 1525,
         .old = "@@ file /etc/firewall/ppp0.conf/keep\n",
         .exitCode = 255,
         .logged = {"rename /etc/firewall/pppoe.conf file failed! errno=21/", "UpdateFirewallConf, err: -1"}},
    });
}

// The bond's mode decides the row's work: a balance-alb bond is rewritten and the network
// restarted, 802.3ad is left alone, and with no bond the row still logs success.
TEST(NetworkFileMigrations, BalanceAlbBondBecomesActiveBackup)
{
    // Returns a setUp closure holding its own copy of the mode, so each case lays out a bond in
    // the mode the kernel's sysfs reports, e.g. "balance-alb 6". It also fakes /etc/rc.network so
    // the restart is recorded instead of run.
    auto bond = [](const std::string &mode) {
        return [mode] {
            fixture::MakeBond("bond0", mode, {"eth0", "eth1"});
            fixture::FakeTool("/etc/rc.network");
        };
    };
    // The files as the bond writer leaves them.
    const std::string files = "@@ file " + kIfcfg +
                              "bond0\n"
                              "DEVICE=bond0\n"
                              "BOOTPROTO=static\n"
                              "IPADDR=192.168.1.5\n"
                              "NETMASK=255.255.255.0\n"
                              "ONBOOT=yes\n"
                              "BONDING_OPTS=\"mode=balance-alb use_carrier=0 miimon=100 updelay=100\"\n"
                              "USERCTL=no\n"
                              "@@ file " +
                              kIfcfg +
                              "eth0\n"
                              "DEVICE=eth0\nBOOTPROTO=none\nONBOOT=yes\nSLAVE=yes\nMASTER=bond0\nUSERCTL=no\n"
                              "@@ file " +
                              kIfcfg +
                              "eth1\nDEVICE=eth1\nBOOTPROTO=none\nONBOOT=yes\nSLAVE=yes\nMASTER=bond0\nUSERCTL=no\n";
    // "@@ keys" lists only what the row changes: in the first case that is just BONDING_OPTS,
    // where the mode becomes active-backup and primary=eth0 is appended after the kept options;
    // the slave files stay as the bond writer left them.
    fixture::CheckMigrationCases({
        {.name = "balance-alb: the bond's files are rewritten for active-backup, the network restarted",
         .build = 886,
         .old = files,
         .expected = "@@ keys " + kIfcfg +
                     "bond0\n"
                     "BONDING_OPTS=\"mode=active-backup use_carrier=0 miimon=100 updelay=100 primary=eth0\"\n",
         .logged = {"UPDTRemoveALB, err: 0", "UpdateRemoveALB, err: 0"},
         .setUp = bond("balance-alb 6"),
         .afterRun =
             [] {
                 // The recorded calls must be exactly "stop" and then "start"; a missing call, an
                 // extra one or the reverse order fails the case.
                 EXPECT_EQ(fixture::ToolCalls("/etc/rc.network"),
                           (std::vector<std::vector<std::string>>{{"stop"}, {"start"}}));
                 // What the restart does to the driver.
                 fixture::MakeBond("bond0", "active-backup 1", {"eth0", "eth1"});
             },
         .tearDown = NoBondDriver},
        {.name = "802.3ad stays",
         .build = 886,
         .old = files,
         .setUp = bond("802.3ad 4"),
         .afterRun = [] { EXPECT_TRUE(fixture::ToolCalls("/etc/rc.network").empty()); },
         .tearDown = NoBondDriver},
        {.name = "no bond", .build = 886, .logged = {"UpdateRemoveALB, err: 0"}},
    });
}

// Every case starts from build 2532 except the last three, which start from 1239 so the IPv6 row
// runs too.
TEST(NetworkFileMigrations, SnmpCommunities)
{
    // The local community line every case expects to find once, at the end of the communities.
    const std::string local = "rocommunity mirk localhost\n";
    fixture::CheckMigrationCases({
        {.name = "no final line feed, SNMP on: the local community on a line of its own",
         .build = 2532,
         .old = "@@ keys /etc/qorvinfo.conf\nrunsnmpd=\"yes\"\n"
                "@@ file /usr/qorv/etc/snmpd.conf 0600 0:0 noeol\nsyslocation rack 4\nrocommunity public\n",
         .expected = "@@ file /usr/qorv/etc/snmpd.conf 0600\nsyslocation rack 4\nrocommunity public\n" + local},
        {.name = "SNMP off: the user's lines stay",
         .build = 2532,
         .old = "@@ keys /etc/qorvinfo.conf\nrunsnmpd=\"no\"\n"
                "@@ file /usr/qorv/etc/snmpd.conf 0640\nrocommunity public 10.0.0.0/8\n",
         .expected = "@@ file /usr/qorv/etc/snmpd.conf 0640\nrocommunity public 10.0.0.0/8\n" + local},
        {.name = "the local community there, spaced otherwise: nothing added",
         .build = 2532,
         .old = "@@ file /usr/qorv/etc/snmpd.conf\nrocommunity\tmirk  localhost\n"},
        {.name = "no configuration: one with the local community alone",
         .build = 2532,
         .old = "@@ absent /usr/qorv/etc/snmpd.conf\n",
         .expected = "@@ file /usr/qorv/etc/snmpd.conf\n" + local},
        {.name = "the community is a setting",
         .build = 2532,
         .old = "@@ file /etc.defaults/migration.conf\nsnmp_local_community=\"qorvlocal\"\n",
         .expected = "@@ file /usr/qorv/etc/snmpd.conf 0600\n"
                     "rocommunity public\nrocommunity6 public\nrocommunity mirk localhost\n"
                     "rocommunity qorvlocal localhost\n"},
        {.name = "a community setting with a blank is refused",
         .build = 2532,
         .old = "@@ file /etc.defaults/migration.conf\nsnmp_local_community=\"a b\"\n",
         .exitCode = 255,
         .logged = {"Bad setting snmp_local_community of /etc.defaults/migration.conf"}},
        {.name = "from before IPv6: the first community's twin, then the local community",
         .build = 1239,
         .old = "@@ file /usr/qorv/etc/snmpd.conf 0600 0:0 noeol\n"
                "rocommunity public 10.0.0.0/8\nrocommunity private\n",
         .expected = "@@ file /usr/qorv/etc/snmpd.conf 0600\n"
                     "rocommunity public 10.0.0.0/8\nrocommunity private\n"
                     "rocommunity6 public 10.0.0.0/8\n" +
                     local,
         .logged = {"UpdateSNMPConfigforIPv6, err=0"}},
        {.name = "from before IPv6 without communities: the next walk gives the local one its twin",
         .build = 1239,
         .old = "@@ file /usr/qorv/etc/snmpd.conf 0600\nsyslocation rack 4\n",
         .expected = "@@ file /usr/qorv/etc/snmpd.conf 0600\nsyslocation rack 4\n" + local,
         .secondRun =
             "@@ file /usr/qorv/etc/snmpd.conf 0600\nsyslocation rack 4\n" + local + "rocommunity6 mirk localhost\n"},
        {.name = "from before IPv6 without a configuration",
         .build = 1239,
         .old = "@@ absent /usr/qorv/etc/snmpd.conf\n",
         .expected = "@@ file /usr/qorv/etc/snmpd.conf\n" + local,
         .secondRun = "@@ file /usr/qorv/etc/snmpd.conf\n" + local + "rocommunity6 mirk localhost\n"},
    });
}

// The routes added between the batches stay in the sandbox, so each batch sees every route added
// before it.
TEST(NetworkFileMigrations, UpnpRouterEntryOfTheDefaultGateway)
{
    const std::string routers = "@@ file /etc/portforward/router.conf\n"
                                "[192.168.1.1]\nrouter_type=nat\nrouter_port=5000\n";
    // Only with UPnP port mapping on does the row look for the gateway at all; the first case has
    // it off and expects no change.
    const std::string upnpOn = "@@ keys /etc/qorvinfo.conf\nrunupnpportmapping=\"yes\"\n";
    fixture::AddAddress("eth0", "192.168.1.5/24");
    fixture::SetLinkUp("eth0");
    // With no default route the row finds an empty gateway, logs it as shown (spelling kept) and
    // fails with 255.
    fixture::CheckMigrationCases({
        {.name = "UPnP off", .build = 2157, .old = routers},
        {.name = "no default route: no gateway to mark",
         .build = 2157,
         .old = upnpOn + routers,
         .exitCode = 255,
         .logged = {"InValied Gateway IP []"}},
    });
    // The kernel's table shows a default route straight onto the link with
    // the gateway 0.0.0.0: that is no gateway either.
    fixture::AddRoute({"default", "dev", "eth0", "metric", "200"});
    fixture::CheckMigrationCases({
        {.name = "a default route without a gateway: 0.0.0.0 is no gateway",
         .build = 2157,
         .old = upnpOn + routers,
         .exitCode = 255,
         .logged = {"InValied Gateway IP []"}},
    });
    fixture::AddRoute({"default", "via", "192.168.1.1"});
    fixture::CheckMigrationCases({
        {.name = "the gateway's entry becomes a UPnP router",
         .build = 2157,
         .old = upnpOn + routers,
         .expected = "@@ keys /etc/portforward/router.conf\nrouter_type=upnp\n"},
        {.name = "no entry of the gateway",
         .build = 2157,
         .old = upnpOn + "@@ file /etc/portforward/router.conf\n[192.168.1.254]\nrouter_type=nat\n",
         .exitCode = 255,
         .logged = {"Failed to set section of [192.168.1.1] in file[/etc/portforward/router.conf]"}},
    });
}

// The old file is removed only after the folder is made and the copy succeeds; either failure
// leaves it in place and exits 255.
TEST(NetworkFileMigrations, IntermediateCertificateMoves)
{
    // A short certificate-shaped text, compared byte for byte after the move.
    const std::string cert = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
    // In the second case a plain file at ssl.intercrt makes "mkdir -p" fail.
    fixture::CheckMigrationCases({
        {.name = "moved into the intermediate certificates",
         .build = 2170,
         .old = "@@ file /usr/qorv/apache/conf/server-ca.crt\n" + cert,
         .expected = "@@ absent /usr/qorv/apache/conf/server-ca.crt\n"
                     "@@ dir /usr/qorv/etc/ssl\n@@ dir /usr/qorv/etc/ssl/ssl.intercrt\n"
                     "@@ file /usr/qorv/etc/ssl/ssl.intercrt/server-ca.crt\n" +
                     cert},
        {.name = "no folder can be made: the old file stays",
         .build = 2170,
         .old = "@@ file /usr/qorv/apache/conf/server-ca.crt\n" + cert + "@@ file /usr/qorv/etc/ssl/ssl.intercrt\n",
         .exitCode = 255,
         .logged = {"/bin/mkdir -p /usr/qorv/etc/ssl/ssl.intercrt failed."}},
        {.name = "the copy fails: the old file stays",
         .build = 2170,
         .old = "@@ file /usr/qorv/apache/conf/server-ca.crt\n" + cert,
         .exitCode = 255,
         .logged = {"/bin/cp /usr/qorv/apache/conf/server-ca.crt '/usr/qorv/etc/ssl/ssl.intercrt/server-ca.crt' "
                    "failed."},
         // A folder no file can be written to.
         .setUp =
             [] {
                 // The folder exists first, so "mkdir -p" succeeds and only the copy can fail.
                 fixture::MakeDirs("/usr/qorv/etc/ssl/ssl.intercrt");
                 // A read-only tmpfs over the folder refuses the new file; ASSERT stops the setUp
                 // if the mount is not allowed, so the case does not run without it. The tearDown
                 // unmounts it before the next case.
                 ASSERT_EQ(mount("tmpfs", "/usr/qorv/etc/ssl/ssl.intercrt", "tmpfs", MS_RDONLY, nullptr), 0);
             },
         .tearDown = [] { umount("/usr/qorv/etc/ssl/ssl.intercrt"); }},
    });
}

// Only files whose names contain "alt_port", in sites-available or sites-enabled, are touched.
TEST(NetworkFileMigrations, AlternativePortSitesInheritTheRewriteRules)
{
    // One site before the row: an engine line with no RewriteOptions after it.
    const std::string site = "<VirtualHost *:8080>\n"
                             "RewriteEngine on\n"
                             "RewriteRule ^/$ /webman [R]\n"
                             "</VirtualHost>\n";
    // The same site after the row: "RewriteOptions Inherit" on the line right after "RewriteEngine
    // on".
    const std::string converted = "<VirtualHost *:8080>\n"
                                  "RewriteEngine on\n"
                                  "RewriteOptions Inherit\n"
                                  "RewriteRule ^/$ /webman [R]\n"
                                  "</VirtualHost>\n";
    // Mode and owner survive (0640 1024:100 stays), photo.conf without "alt_port" is untouched,
    // and a noeol file gets the option on a line of its own while still ending without a line
    // feed. Every occurrence is converted, even inside <If>, but one already followed by the
    // option, indented or not, is left alone. The "@@ absent" lines remove both folders before a
    // file recreates sites-enabled alone, so one missing folder is no failure, and with neither
    // folder the row does nothing.
    fixture::CheckMigrationCases({
        {.name = "sites with \"alt_port\" in both folders; others untouched",
         .build = 2177,
         .old = "@@ file /usr/qorv/etc/sites-available/photo.alt_port.conf 0640 1024:100\n" + site +
                "@@ file /usr/qorv/etc/sites-enabled/mail.alt_port 0644\n" + site +
                "@@ file /usr/qorv/etc/sites-available/photo.conf\n" + site +
                "@@ file /usr/qorv/etc/sites-available/last.alt_port noeol\n" + "RewriteEngine on\n",
         .expected = "@@ file /usr/qorv/etc/sites-available/photo.alt_port.conf 0640 1024:100\n" + converted +
                     "@@ file /usr/qorv/etc/sites-enabled/mail.alt_port 0644\n" + converted +
                     "@@ file /usr/qorv/etc/sites-available/last.alt_port noeol\n"
                     "RewriteEngine on\nRewriteOptions Inherit\n",
         .notLogged = {"Fail to UpdateApacheAltPortConf"}},
        {.name = "every \"RewriteEngine on\" of a site, the ones already followed by the option left alone",
         .build = 2177,
         .old = "@@ file /usr/qorv/etc/sites-available/x.alt_port.conf\n"
                "RewriteEngine on\nRewriteEngine on\n  RewriteOptions Inherit\n<If>RewriteEngine on</If>\n",
         .expected = "@@ file /usr/qorv/etc/sites-available/x.alt_port.conf\n"
                     "RewriteEngine on\nRewriteOptions Inherit\nRewriteEngine on\n  RewriteOptions Inherit\n"
                     "<If>RewriteEngine on\nRewriteOptions Inherit</If>\n"},
        {.name = "only the enabled folder",
         .build = 2177,
         .old = "@@ absent /usr/qorv/etc/sites-available\n@@ absent /usr/qorv/etc/sites-enabled\n"
                "@@ file /usr/qorv/etc/sites-enabled/a.alt_port\n" +
                site,
         .expected = "@@ file /usr/qorv/etc/sites-enabled/a.alt_port\n" + converted,
         .notLogged = {"Fail to UpdateApacheAltPortConf"}},
        {.name = "no site folders",
         .build = 2177,
         .old = "@@ absent /usr/qorv/etc/sites-available\n@@ absent /usr/qorv/etc/sites-enabled\n"},
    });
}

// domain_dns goes in every case except the one whose write fails; dns_mode="static" and the
// resolver line appear only for a valid address.
TEST(NetworkFileMigrations, StaticDnsServerMovesIntoTheResolverFile)
{
    // The 39-character IPv6 address checks that nothing is cut to the old key's 31 characters.
    // Text that is no address loses the key and fails with 255, writing no resolver file. A folder
    // at /etc/resolv.conf.static.tmp blocks the write, so the key stays for the next start.
    fixture::CheckMigrationCases({
        {.name = "an IPv4 server",
         .build = 2615,
         .old = "@@ keys /etc/qorvinfo.conf\ndomain_dns=\"192.0.2.53\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\n-domain_dns\ndns_mode=\"static\"\n"
                     "@@ file /etc/resolv.conf\nnameserver\t192.0.2.53\n"},
        {.name = "an IPv6 server longer than the old key's 31 characters",
         .build = 2615,
         .old = "@@ keys /etc/qorvinfo.conf\ndomain_dns=\"2001:db8:85a3:1111:2222:8a2e:370:7334\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\n-domain_dns\ndns_mode=\"static\"\n"
                     "@@ file /etc/resolv.conf\nnameserver\t2001:db8:85a3:1111:2222:8a2e:370:7334\n"},
        {.name = "text that is no address: the key goes, the row fails",
         .build = 2615,
         .old = "@@ keys /etc/qorvinfo.conf\ndomain_dns=\"dns.example\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\n-domain_dns\n",
         .exitCode = 255},
        {.name = "a server that cannot be written stays for the next start",
         .build = 2615,
         .old = "@@ keys /etc/qorvinfo.conf\ndomain_dns=\"192.0.2.53\"\n@@ file /etc/resolv.conf.static.tmp/keep\n",
         .exitCode = 255},
        {.name = "no old server", .build = 2615},
    });
}

// Only the heartbeat value changes; the other keys keep their order. A missing file is made
// holding just the switch, and a folder at the path fails the write with 255 and a log line.
TEST(NetworkFileMigrations, DdnsHeartbeatIsSwitchedOn)
{
    fixture::CheckMigrationCases({
        {.name = "switched off",
         .build = 2636,
         .old = "@@ file /etc/ddns.conf 0600\nprovider=example\nenable_heartbeat=no\nhostname=unit\n",
         .expected = "@@ file /etc/ddns.conf 0600\nprovider=example\nenable_heartbeat=yes\nhostname=unit\n"},
        {.name = "no DDNS settings: made with the switch alone",
         .build = 2636,
         .old = "@@ absent /etc/ddns.conf\n",
         .expected = "@@ file /etc/ddns.conf\nenable_heartbeat=yes\n"},
        {.name = "cannot be written",
         .build = 2636,
         .old = "@@ absent /etc/ddns.conf\n@@ dir /etc/ddns.conf\n",
         .exitCode = 255,
         .logged = {"QLIBCFileSetKeyValue /etc/ddns.conf failed"}},
    });
}

// Runs for the before_network_start event, not for "all".
TEST(NetworkFileMigrations, WirelessFilesOfAModelWithoutWireless)
{
    // The wireless, bridge, DHCP and hostapd files a wireless model leaves, plus eth0 bridged into
    // br0 and a DHCP file of eth0 that is not wireless.
    const std::string wireless = "@@ file " + kIfcfg + "wlan0\nDEVICE=wlan0\n" + "@@ file " + kIfcfg +
                                 "lbr0\nDEVICE=lbr0\n" + "@@ file " + kIfcfg + "br0\nDEVICE=br0\n" + "@@ file " +
                                 kIfcfg + "eth0\nDEVICE=eth0\nBRIDGE=br0\nONBOOT=yes\n" +
                                 "@@ file /usr/qorv/etc/pci-wireless.info\ncard=1\n"
                                 "@@ file /etc/dhcpd/dhcpd-lbr0-lbr0.info\nenable=yes\n"
                                 "@@ file /etc/dhcpd/dhcpd-lbr0-lbr0.conf\nsubnet\n"
                                 "@@ file /etc/dhcpd/dhcpd-eth0-eth0.conf\nsubnet\n"
                                 "@@ file /etc/hostapd/hostapd-wlan0.info\nssid=unit\n"
                                 "@@ file /etc/hostapd/hostapd-wlan0.conf\nssid=unit\n";
    // Every wireless and bridge file goes and eth0 loses only its BRIDGE line, while
    // dhcpd-eth0-eth0.conf stays. support_pci_wifi="YES" in /etc.defaults makes the row keep them
    // all, and with none there it does nothing.
    fixture::CheckMigrationCases({
        {.name = "every wireless and bridge file goes; other DHCP files stay",
         .event = "before_network_start",
         .build = 2636,
         .old = wireless,
         .expected = "@@ absent " + kIfcfg + "wlan0\n@@ absent " + kIfcfg + "lbr0\n@@ absent " + kIfcfg +
                     "br0\n@@ file " + kIfcfg +
                     "eth0\nDEVICE=eth0\nONBOOT=yes\n"
                     "@@ absent /usr/qorv/etc/pci-wireless.info\n"
                     "@@ absent /etc/dhcpd/dhcpd-lbr0-lbr0.info\n@@ absent /etc/dhcpd/dhcpd-lbr0-lbr0.conf\n"
                     "@@ absent /etc/hostapd/hostapd-wlan0.info\n@@ absent /etc/hostapd/hostapd-wlan0.conf\n"},
        {.name = "a model with wireless keeps them",
         .event = "before_network_start",
         .build = 2636,
         .old = wireless + "@@ keys /etc.defaults/qorvinfo.conf\nsupport_pci_wifi=\"YES\"\n"},
        {.name = "none there", .event = "before_network_start", .build = 2636},
    });
}

// Each extra port becomes a service section in one installed definition, its rule tokens are
// renamed to the section names, and the eight old keys are removed.
TEST(NetworkFileMigrations, ExtraPortsBecomeFirewallServices)
{
    // The definition the row installs; a user's own copy there is kept.
    const std::string installed = "/usr/qorv/etc/services.d/qorv_apachesys.sc";
    // Builds one service section with its keys in a fixed order, so the comparison is exact; a
    // port of "" gives dst.ports="/tcp".
    auto section = [](const std::string &name, const std::string &title, const std::string &titleKey,
                      const std::string &desc, const std::string &descKey, const std::string &port) {
        return "[" + name + "]\ntitle=\"" + title + "\"\ntitle_key=\"" + titleKey + "\"\ndesc=\"" + desc +
               "\"\ndesc_key=\"" + descKey + "\"\nport_forward=\"yes\"\ndst.ports=\"" + port + "/tcp\"\n";
    };
    // Each of the four helpers fixes a section's name and texts and leaves only the port to the
    // case.
    auto fileHttp = [&section](const std::string &port) {
        return section("QORV.QVK.App.BinderWharf3.Instance_http", "Binder Wharf (Extra)",
                       "firewall:firewall_service_opt_file_extra", "Extra HTTP port",
                       "firewall:firewall_service_desc_file_extra", port);
    };
    auto fileHttps = [&section](const std::string &port) {
        return section("QORV.QVK.App.BinderWharf3.Instance_https", "Binder Wharf (Extra)",
                       "firewall:firewall_service_opt_file_extra", "Additional HTTPS port",
                       "firewall:firewall_service_desc_file_https_extra", port);
    };
    auto cameraHttp = [&section](const std::string &port) {
        return section("QORV.QVK.WardenWharf_http", "Warden Wharf", "firewall:firewall_service_opt_surveillance_extra",
                       "HTTP (Additional port)", "firewall:firewall_service_desc_surveillance_extra", port);
    };
    auto cameraHttps = [&section](const std::string &port) {
        return section("QORV.QVK.WardenWharf_https", "Warden Wharf", "firewall:firewall_service_opt_surveillance_extra",
                       "HTTPS (Additional port)", "firewall:firewall_service_desc_surveillance_https_extra", port);
    };
    // Three rules use the old port tokens; RULE_3 holds the camera HTTPS token, whose port is
    // switched off.
    const std::string oldRules = "@@ file /etc/firewall/eth0.conf 0600\n"
                                 "[RULE_1]\nports=SYS:web,binder_wharf_extra,binder_wharf_https_extra\n"
                                 "[RULE_2]\nports=SYS:warden_wharf_extra,ftp\n"
                                 "[RULE_3]\nports=SYS:warden_wharf_https_extra,ftp\n";
    // The HTTPS file port is on ("YES" in capitals) but empty, so its section gets an empty port;
    // ymt_httpsenable="no" leaves out the camera HTTPS section and drops its token, so RULE_3
    // keeps only ftp.
    const std::string keys = "@@ keys /etc/qorvinfo.conf\n"
                             "customizedbinderwharf=\"yes\"\nvdk_httpport=\"8000\"\n"
                             "vdk_httpsenable=\"YES\"\nvdk_httpsport=\"\"\n"
                             "ymt_enable=\"yes\"\nSurveillancePort=\"9000\"\n"
                             "ymt_httpsenable=\"no\"\nsecure_SurveillancePort=\"9001\"\n";
    // The "-" before each key expects it gone: all eight go once the definition is installed.
    const std::string keysGone = "@@ keys /etc/qorvinfo.conf\n"
                                 "-customizedbinderwharf\n-vdk_httpport\n-vdk_httpsenable\n-vdk_httpsport\n"
                                 "-ymt_enable\n-SurveillancePort\n-ymt_httpsenable\n-secure_SurveillancePort\n";
    // With no keys and no definition the defaults are 7000, 7001, 9900 and 9901. A plain file at
    // services.d makes the install fail with 255, and then no key is removed.
    fixture::CheckMigrationCases({
        {.name = "custom ports: renamed in the rules, a port switched off leaves them, the keys go",
         .build = 2123,
         .old = "@@ absent " + installed + "\n" + oldRules + keys,
         .expected = "@@ file /etc/firewall/eth0.conf 0600\n"
                     "[RULE_1]\nports=SYS:web,QORV.QVK.App.BinderWharf3.Instance_http,"
                     "QORV.QVK.App.BinderWharf3.Instance_https\n"
                     "[RULE_2]\nports=SYS:QORV.QVK.WardenWharf_http,ftp\n"
                     "[RULE_3]\nports=SYS:ftp\n"
                     "@@ file " +
                     installed + "\n" + fileHttp("8000") + fileHttps("") + cameraHttp("9000") + keysGone},
        {.name = "no keys and no definition: the default ports",
         .build = 2123,
         .old = "@@ absent " + installed + "\n",
         .expected = "@@ file " + installed + "\n" + fileHttp("7000") + fileHttps("7001") + cameraHttp("9900") +
                     cameraHttps("9901")},
        {.name = "no keys and a definition of the user's own: it stays",
         .build = 2123,
         .old = "@@ file " + installed + "\n" + fileHttp("8080")},
        {.name = "the definition cannot be installed: every key stays for the next start",
         .build = 2123,
         .old = "@@ absent /usr/qorv/etc/services.d\n@@ file /usr/qorv/etc/services.d\n" + keys,
         .exitCode = 255,
         .logged = {"install configue file fail! (qorv_apachesys.sc)", "update config for version: 2123"}},
    });
}
