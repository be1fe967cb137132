// The domain join and the return to a workgroup against recording domain
// tools: [global] as Samba's testparm reads it afterwards, the Kerberos
// configuration, the name-service switch, the backups, the state file and
// what each tool was called with.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_accounts.h"
#include "fixture_domain.h"
#include "fixture_groups.h"
#include "fixture_service.h"
#include "qlib_err.h"
#include "qorv_winjoin.h"

namespace
{

using fixture::ToolAnswer;

// Every check of [global] and every restore comparison goes against this file.
constexpr const char *kSmbConf = "/usr/qorv/etc/smb.conf";
// A distinctive value so that ExpectPasswordNowhere can search tool arguments and the syslog for
// it.
constexpr const char *kPassword = "S3cret-Pa55";
constexpr const char *kOldKrb5 = "# the old Kerberos configuration\n";
constexpr const char *kNss = "passwd: files\nshadow: files\ngroup: files\nhosts: files dns\n";
constexpr const char *kWorkgroupGlobal = "[global]\n\tsecurity=user\n\tworkgroup=WORKGROUP\n";
// The tests compare a restored configuration with the workgroup [global] followed by this share
// section, byte for byte.
constexpr const char *kShares = "[public]\n\tpath=/volume1/public\n";

// An appliance in a workgroup, with every domain tool failing.
void Appliance(const std::string &global = kWorkgroupGlobal)
{
    // Each case starts from scratch: the private directory, the fake run directory, the state file
    // and every backup are removed. Then fresh configuration, an old domain user list and the
    // cannot-connect marker are written; successful joins are expected to remove that marker.
    fixture::Appliance a;
    a.info = {{"runsamba", "yes"}};
    fixture::LayOut(a);
    fixture::RemoveTree("/usr/qorv/etc/private");
    fixture::RemoveTree("/run/fake");
    for (const char *path :
         {"/var/log/winlock.state", "/usr/qorv/etc/smb.conf.bak", "/etc/krb5.conf.bak", "/etc/nsswitch.conf.bak"}) {
        unlink(path);
    }
    fixture::WriteFile(kSmbConf, global + kShares);
    fixture::WriteFile("/etc/krb5.conf", kOldKrb5);
    fixture::WriteFile("/etc/nsswitch.conf", kNss);
    fixture::WriteFile("/usr/qorv/etc/private/domain_user", "OLD\\alice:1\n");
    fixture::WriteFile("/usr/qorv/etc/private/.cannot_connect_to_dc", "");
    fixture::ServiceTools();
    for (const char *tool : {fixture::kNet, fixture::kWbinfo, fixture::kNmblookup, fixture::kKinit,
                             fixture::kSyncDcTime, fixture::kDcTest}) {
        // An empty answer list per tool, the failing default the comment above describes.
        fixture::DomainTool(tool, {});
    }
    // Time sync and kinit are set up again with 0 as a third argument. The tests that expect a
    // join to succeed rely on these two answering, and tests needing a failure replace them.
    fixture::DomainTool(fixture::kSyncDcTime, {}, 0);
    fixture::DomainTool(fixture::kKinit, {}, 0);
}

// A domain that answers: its LDAP servers, node status, ADS information
// and an ADS join; `extra` answers come first.
void Domain(std::vector<ToolAnswer> extra = {})
{
    // Answers are matched by pattern, and putting `extra` first lets a test override a default.
    // SigningFallback, for one, replaces "ads join *" this way.
    std::vector<ToolAnswer> net = extra;
    net.push_back({"lookup ldap *", "10.0.0.5:389\n", 0});
    net.push_back({"ads join *", "Joined\n", 0});
    net.push_back({"setauthuser *", "", 0});
    fixture::DomainTool(fixture::kNet, net);
    // The node-status reply from which the tests expect the workgroup EXAMPLE to be taken.
    fixture::DomainTool(fixture::kNmblookup,
                        {{"-A *",
                          "Looking up status of host\n\tEXAMPLE-DC      <00> -         B <ACTIVE>\n"
                          "\t_EXAMPLE       #1c$ - #GROUP$ B <ACTIVE>\n",
                          0}});
}

QORVWINJOIN Request(int mode, const char *name, const char *server = "", const char *realm = "",
                    const char *netbios = "")
{
    // Zero-initialised so blNoRestart and the output fields start cleared. szName keeps the
    // caller's pointer, while the fixed arrays are copied and cut to their size.
    QORVWINJOIN join{};
    join.iMode = mode;
    join.szName = name;
    join.szUser = "administrator";
    join.szPasswd = kPassword;
    snprintf(join.szServer, sizeof(join.szServer), "%s", server);
    snprintf(join.szRealm, sizeof(join.szRealm), "%s", realm);
    snprintf(join.szNetBios, sizeof(join.szNetBios), "%s", netbios);
    return join;
}

std::string Global(const std::string &parameter)
{
    // Reads the parameter as testparm reports it, so expectations use its normalised forms such as
    // "ADS", "USER" and "*".
    return fixture::TestparmGlobal(kSmbConf, parameter);
}

std::string State()
{
    // The state file holds one "Function=message" line for the last result.
    return fixture::ReadFile("/var/log/winlock.state");
}

// Every recorded argument and syslog line, to search for the password.
void ExpectPasswordNowhere()
{
    // Covers all six domain tools' recorded argument lists, then every syslog line.
    for (const char *tool : {fixture::kNet, fixture::kWbinfo, fixture::kNmblookup, fixture::kKinit,
                             fixture::kSyncDcTime, fixture::kDcTest}) {
        for (const auto &call : fixture::ToolCalls(tool)) {
            for (const std::string &arg : call) {
                EXPECT_EQ(arg.find(kPassword), std::string::npos) << tool << " got it as an argument";
            }
        }
    }
    for (const std::string &line : fixture::SyslogLines()) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
}

bool Called(const char *tool, const std::vector<std::string> &args)
{
    // Only an exact match of the whole argument vector, in order, counts.
    for (const auto &call : fixture::ToolCalls(tool)) {
        if (call == args) {
            return true;
        }
    }
    return false;
}

bool ServiceRan(const std::string &line)
{
    // An exact line match in the service log.
    for (const std::string &run : fixture::ServiceLog()) {
        if (run == line) {
            return true;
        }
    }
    return false;
}

} // namespace

// Mode 2 with realm example.com gives realm EXAMPLE.COM and workgroup EXAMPLE. The Kerberos file
// is rewritten with DNS lookups and an empty realm block, since no server was given. smb.conf,
// krb5.conf and the domain user list are backed up. The temporary smb.ads and the marker are gone,
// and the LDAP lookup answer lands in kdc_ip and szDCList.
TEST(WinJoin, AdsJoinWithGivenRealm)
{
    Appliance();
    Domain();
    QORVWINJOIN join = Request(2, "example", "", "example.com");
    ASSERT_EQ(QORVWinJoin1(&join), 0) << fixture::ReadFile("/var/log/winlock.state");
    EXPECT_EQ(State(), "QORVWinJoin1=success\n");
    EXPECT_EQ(Global("security"), "ADS");
    EXPECT_EQ(Global("realm"), "EXAMPLE.COM");
    EXPECT_EQ(Global("workgroup"), "EXAMPLE");
    EXPECT_EQ(Global("password server"), "*");
    EXPECT_EQ(fixture::ReadFile("/etc/krb5.conf"), "[libdefaults]\n\tdefault_realm = EXAMPLE.COM\n"
                                                   "\tdns_lookup_realm = true\n\tdns_lookup_kdc = true\n\n"
                                                   "[realms]\n\tEXAMPLE.COM = {\n\t}\n");
    EXPECT_NE(fixture::ReadFile("/etc/nsswitch.conf").find("winbind"), std::string::npos);
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/smb.conf.bak"), std::string(kWorkgroupGlobal) + kShares);
    EXPECT_EQ(fixture::ReadFile("/etc/krb5.conf.bak"), kOldKrb5);
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/private/domain_user.bak"), "OLD\\alice:1\n");
    EXPECT_FALSE(fixture::Exists("/usr/qorv/etc/private/workgroup.bak"));
    EXPECT_FALSE(fixture::Exists("/usr/qorv/etc/smb.ads"));
    EXPECT_FALSE(fixture::Exists("/usr/qorv/etc/private/.cannot_connect_to_dc"));
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/private/kdc_ip"), "10.0.0.5:389\n");
    EXPECT_EQ(std::string(join.szDCList), "10.0.0.5:389\n");

    // net ads join gets the user and the temporary configuration but never the password as an
    // argument, while kinit gets the password on standard input.
    EXPECT_TRUE(Called(fixture::kNet, {"ads", "join", "-U", "administrator", "-s", "/usr/qorv/etc/smb.ads"}));
    EXPECT_TRUE(Called(fixture::kKinit, {"administrator@EXAMPLE.COM"}));
    EXPECT_TRUE(Called(fixture::kSyncDcTime, {"EXAMPLE.COM"}));
    EXPECT_EQ(fixture::ToolInput(fixture::kKinit), std::string(kPassword) + "\n");
    // For each net call, the recorded password is expected to be kPassword only for the join call
    // and "-" for every other one.
    auto calls = fixture::ToolCalls(fixture::kNet);
    auto passwords = fixture::ToolPasswords(fixture::kNet);
    ASSERT_EQ(calls.size(), passwords.size());
    for (size_t i = 0; i < calls.size(); i++) {
        bool withAccount = calls[i].size() > 1 && calls[i][1] == "join";
        EXPECT_EQ(passwords[i], withAccount ? kPassword : "-") << calls[i][0];
    }
    // Samba is stopped and started again around the change.
    EXPECT_TRUE(ServiceRan("S80samba.sh stop"));
    EXPECT_TRUE(ServiceRan("S80samba.sh start"));
    ExpectPasswordNowhere();
}

// With a server given as host:port, "ads info" is asked with the host alone and the realm comes
// from its answer. The password server keeps the port, and krb5.conf lists the bare address as kdc
// while keeping DNS lookup of KDCs.
TEST(WinJoin, DiscoveredRealmAndServerList)
{
    Appliance();
    Domain({{"ads info -w 10.0.0.9", "Realm=CORP.EXAMPLE.COM\nLDAP server=10.0.0.9\n", 0}});
    QORVWINJOIN join = Request(2, "corp", "10.0.0.9:389");
    ASSERT_EQ(QORVWinJoin1(&join), 0) << State();
    EXPECT_EQ(Global("security"), "ADS");
    EXPECT_EQ(Global("realm"), "CORP.EXAMPLE.COM");
    EXPECT_EQ(Global("workgroup"), "CORP");
    EXPECT_EQ(Global("password server"), "10.0.0.9:389");
    std::string krb5 = fixture::ReadFile("/etc/krb5.conf");
    EXPECT_NE(krb5.find("\tdns_lookup_kdc = true\n"), std::string::npos) << krb5;
    EXPECT_NE(krb5.find("\t\tkdc = 10.0.0.9\n"), std::string::npos) << krb5;
    EXPECT_TRUE(Called(fixture::kNet, {"ads", "join", "-U", "administrator", "-s", "/usr/qorv/etc/smb.ads"}));
    ExpectPasswordNowhere();
}

TEST(WinJoin, DottedNameBecomesRealmAndNetBiosNameIsLookedUp)
{
    Appliance();
    Domain();
    QORVWINJOIN join = Request(2, "corp.example.com");
    ASSERT_EQ(QORVWinJoin1(&join), 0) << State();
    EXPECT_EQ(Global("realm"), "CORP.EXAMPLE.COM");
    EXPECT_EQ(Global("workgroup"), "EXAMPLE");
    EXPECT_TRUE(Called(fixture::kNmblookup, {"-A", "10.0.0.5"}));
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/private/workgroup"), "Workgroup: EXAMPLE\n");
    EXPECT_TRUE(fixture::SyslogHas("ads join: use FQDN=CORP.EXAMPLE.COM"));
}

TEST(WinJoin, KerberosLoginRetriedWithoutKdcsForDiscovery)
{
    Appliance();
    Domain();
    // The first two logins (with the listed KDCs) fail; each attempt keeps
    // the configuration it was given.
    fixture::DomainTool(fixture::kKinit,
                        {{"*", "", 0,
                          "n=$(cat /run/kinit.n 2>/dev/null || echo 0); n=$((n+1)); echo $n > /run/kinit.n; "
                          "cp /etc/krb5.conf /run/krb5.$n; "
                          "if [ $n -lt 3 ]; then echo 'Cannot contact any KDC for realm' >&2; exit 1; fi"}});
    // "*" in the server list means discovery: it is not written as a kdc line.
    QORVWINJOIN join = Request(2, "example", "10.0.0.9,*", "example.com");
    ASSERT_EQ(QORVWinJoin1(&join), 0) << State();
    // The stub saved krb5.conf at each attempt. The expected order is: first the listed KDC with
    // DNS lookup, then DNS lookup of KDCs off, and finally no kdc lines with DNS lookup on. The
    // password goes to standard input each of the three times.
    std::string first = fixture::ReadFile("/run/krb5.1");
    std::string retry = fixture::ReadFile("/run/krb5.2");
    std::string without = fixture::ReadFile("/run/krb5.3");
    EXPECT_NE(first.find("dns_lookup_kdc = true"), std::string::npos);
    EXPECT_NE(first.find("\t\tkdc = 10.0.0.9\n"), std::string::npos) << first;
    EXPECT_EQ(first.find("kdc = *"), std::string::npos) << first;
    EXPECT_NE(retry.find("dns_lookup_kdc = false"), std::string::npos);
    EXPECT_EQ(without.find("\t\tkdc ="), std::string::npos) << without;
    EXPECT_NE(without.find("dns_lookup_kdc = true"), std::string::npos);
    EXPECT_EQ(Global("security"), "ADS");
    EXPECT_EQ(fixture::ToolInput(fixture::kKinit), std::string(kPassword) + "\n" + kPassword + "\n" + kPassword + "\n");
}

// When kinit always fails, the join falls back to RPC. Security becomes DOMAIN with realm "*", the
// controller is looked up by workgroup and stored in pdc_ip, and only the rpc join runs.
TEST(WinJoin, KerberosFailureFallsBackToRpcJoin)
{
    Appliance();
    Domain({{"rpc join *", "", 0}, {"lookup dc *", "10.0.0.7\n", 0}});
    fixture::DomainTool(fixture::kKinit, {{"*", "", 1, "echo 'Preauthentication failed' >&2"}});
    QORVWINJOIN join = Request(2, "example", "10.0.0.9", "example.com");
    ASSERT_EQ(QORVWinJoin1(&join), 0) << State();
    EXPECT_TRUE(fixture::SyslogHas("krb5 login with ip failed"));
    EXPECT_EQ(Global("security"), "DOMAIN");
    EXPECT_EQ(Global("realm"), "*");
    EXPECT_TRUE(Called(fixture::kNet, {"lookup", "dc", "EXAMPLE"}));
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/private/pdc_ip"), "10.0.0.7\n");
    EXPECT_TRUE(Called(fixture::kNet, {"rpc", "join", "-U", "administrator", "-s", "/usr/qorv/etc/smb.ads"}));
    EXPECT_FALSE(Called(fixture::kNet, {"ads", "join", "-U", "administrator", "-s", "/usr/qorv/etc/smb.ads"}));
    ExpectPasswordNowhere();
}

// The ads join stub succeeds only when the temporary configuration asks for signed LDAP. The first
// attempt fails and is logged, and the retry with signing succeeds and keeps that setting in
// smb.conf.
TEST(WinJoin, SigningFallback)
{
    Appliance();
    // The controller takes only a signed LDAP connection.
    Domain({{"ads join *", "", 0, "grep -q 'client ldap sasl wrapping=sign' /usr/qorv/etc/smb.ads || exit 1"}});
    QORVWINJOIN join = Request(2, "example", "", "example.com");
    ASSERT_EQ(QORVWinJoin1(&join), 0) << State();
    EXPECT_EQ(Global("client ldap sasl wrapping"), "sign");
    EXPECT_TRUE(fixture::SyslogHas("joined domain with signing"));
    EXPECT_TRUE(fixture::SyslogHas("check and join failed (-1) (0)"));
}

// When both joins fail, the state names WINICheckAndJoinDomain and every file is restored byte for
// byte, including the workgroup file. No group list is created, last_join_info keeps the RPC
// tool's error output and Samba is never restarted.
TEST(WinJoin, AdsAndRpcJoinFailRestoresEverything)
{
    Appliance();
    Domain({{"ads join *", "", 1, "echo 'Failed to join' >&2"}, {"rpc join *", "", 1, "echo 'RPC join refused' >&2"}});
    fixture::WriteFile("/usr/qorv/etc/private/workgroup", "Workgroup: OLD\n");
    QORVWINJOIN join = Request(2, "example", "", "example.com");
    EXPECT_EQ(QORVWinJoin1(&join), -1);
    EXPECT_EQ(State(), "WINICheckAndJoinDomain=join domain fail\n");
    EXPECT_EQ(fixture::ReadFile(kSmbConf), std::string(kWorkgroupGlobal) + kShares);
    EXPECT_EQ(fixture::ReadFile("/etc/krb5.conf"), kOldKrb5);
    EXPECT_EQ(fixture::ReadFile("/etc/nsswitch.conf"), kNss);
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/private/workgroup"), "Workgroup: OLD\n");
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/private/domain_user"), "OLD\\alice:1\n");
    EXPECT_FALSE(fixture::Exists("/usr/qorv/etc/private/domain_group"));
    EXPECT_NE(fixture::ReadFile("/usr/qorv/etc/private/last_join_info").find("RPC join refused"), std::string::npos);
    EXPECT_FALSE(ServiceRan("S80samba.sh stop"));
    EXPECT_FALSE(ServiceRan("S80samba.sh start"));
    // The detached controller test runs with the NetBIOS name and realm.
    for (int i = 0; i < 100 && fixture::ToolCalls(fixture::kDcTest).empty(); i++) {
        usleep(20000);
    }
    EXPECT_TRUE(Called(fixture::kDcTest, {"EXAMPLE", "EXAMPLE.COM"}));
    ExpectPasswordNowhere();
}

TEST(WinJoin, ControllerReachability)
{
    const struct {
        bool listen;
        int ret;
    } cases[] = {{false, -1}, {true, 0}};
    for (const auto &c : cases) {
        Appliance();
        Domain();
        fixture::ClearServiceLog();
        fixture::WriteFile("/usr/qorv/etc/private/domain_info",
                           "ads:dc_name=127.0.0.1\nads:mtime=" + std::to_string(time(nullptr)) + "\n");
        fixture::PortListener smb(c.listen ? 445 : 0);
        if (c.listen) {
            ASSERT_TRUE(smb.Ok());
        }
        QORVWINJOIN join = Request(2, "example", "", "example.com");
        EXPECT_EQ(QORVWinJoin1(&join), c.ret) << c.listen;
        if (c.ret == 0) {
            EXPECT_EQ(Global("security"), "ADS");
            continue;
        }
        EXPECT_EQ(State(), "QORVWinJoin1=445/tcp is unreachable for DC. Please check the network and firewall "
                           "settings.\n");
        EXPECT_EQ(fixture::ReadFile(kSmbConf), std::string(kWorkgroupGlobal) + kShares);
        EXPECT_EQ(fixture::ReadFile("/etc/krb5.conf"), kOldKrb5);
        EXPECT_FALSE(ServiceRan("S80samba.sh start"));
        EXPECT_TRUE(fixture::SyslogHas("445/tcp for DC [127.0.0.1] is unreachable."));
    }
}

// Leaving, mode 0, with "WorkGroup" gives workgroup WORKGROUP and security USER. Password server,
// signing and the commented ";old" line are dropped while shares stay, and winbind leaves the
// switch. The realm goes back to "*" after ADS but stays after a DOMAIN setup, and no net call is
// made.
TEST(WinJoin, LeavingDomains)
{
    const struct {
        const char *global;
        const char *realm;
    } cases[] = {
        {"[global]\n\tsecurity=ads\n\trealm=EXAMPLE.COM\n\tworkgroup=EXAMPLE\n\tpassword server=10.0.0.9\n"
         "\tclient ldap sasl wrapping=sign\n\t;old=1\n",
         "*"},
        {"[global]\n\tsecurity=domain\n\trealm=NT4.REALM\n\tworkgroup=NT4DOM\n\tpassword server=10.0.0.8\n",
         "NT4.REALM"},
    };
    for (const auto &c : cases) {
        Appliance(c.global);
        fixture::WriteFile("/etc/nsswitch.conf", "passwd: files winbind\nshadow: files winbind\n"
                                                 "group: files winbind\n");
        fixture::ClearServiceLog();
        QORVWINJOIN join = Request(0, "WorkGroup");
        // Leaving needs no account, so the test passes empty user and password strings.
        join.szUser = "";
        join.szPasswd = "";
        ASSERT_EQ(QORVWinJoin1(&join), 0) << State();
        EXPECT_EQ(State(), "QORVWinJoin1=success\n");
        EXPECT_EQ(Global("security"), "USER");
        EXPECT_EQ(Global("workgroup"), "WORKGROUP");
        EXPECT_EQ(Global("realm"), c.realm);
        std::string conf = fixture::ReadFile(kSmbConf);
        EXPECT_EQ(conf.find("password server"), std::string::npos) << conf;
        EXPECT_EQ(conf.find("client ldap sasl wrapping"), std::string::npos) << conf;
        EXPECT_EQ(conf.find(";old"), std::string::npos) << conf;
        EXPECT_NE(conf.find("[public]"), std::string::npos) << conf;
        EXPECT_EQ(fixture::ReadFile("/etc/nsswitch.conf").find("winbind"), std::string::npos);
        EXPECT_TRUE(ServiceRan("S80samba.sh stop"));
        EXPECT_TRUE(ServiceRan("S80samba.sh start"));
        EXPECT_TRUE(fixture::ToolCalls(fixture::kNet).empty());
    }
}

// Names with a newline, carriage return or brackets, a server item containing '=', or braces in
// the NetBIOS name give "Error System.". A '/' or ';' in a workgroup gives "Invalid workgroup
// name.". Either way no file, tool or service is touched.
TEST(WinJoin, RefusedNamesChangeNothing)
{
    const struct {
        int mode;
        const char *name, *server, *realm, *netbios;
        const char *state;
    } cases[] = {
        {2, "example", "", "X\n\tinclude = /tmp/f", "", "Error System."},
        {2, "EVIL]\n[global", "", "", "", "Error System."},
        {2, "example", "10.0.0.9,a=b", "", "", "Error System."},
        {2, "example", "", "", "{x}", "Error System."},
        {0, "WORK\rGROUP", "", "", "", "Error System."},
        {0, "WORK/GROUP", "", "", "", "Invalid workgroup name."},
        {0, "a;b", "", "", "", "Invalid workgroup name."},
    };
    for (const auto &c : cases) {
        Appliance();
        Domain();
        fixture::ClearServiceLog();
        QORVWINJOIN join = Request(c.mode, c.name, c.server, c.realm, c.netbios);
        EXPECT_EQ(QORVWinJoin1(&join), -1) << c.name;
        EXPECT_EQ(State(), std::string("QORVWinJoin1=") + c.state + "\n") << c.name;
        EXPECT_EQ(fixture::ReadFile(kSmbConf), std::string(kWorkgroupGlobal) + kShares);
        EXPECT_EQ(fixture::ReadFile("/etc/krb5.conf"), kOldKrb5);
        EXPECT_TRUE(fixture::ToolCalls(fixture::kNet).empty()) << c.name;
        EXPECT_TRUE(fixture::ServiceLog().empty()) << c.name;
    }
}

TEST(WinJoin, NoRestartFlag)
{
    Appliance();
    QORVWINJOIN leave = Request(0, "office");
    // Leaving with no restart runs no service at all. Joining with it still stops Samba but never
    // starts it again.
    leave.blNoRestart = 1;
    ASSERT_EQ(QORVWinJoin1(&leave), 0);
    EXPECT_EQ(Global("workgroup"), "OFFICE");
    EXPECT_TRUE(fixture::ServiceLog().empty());

    Appliance();
    Domain();
    fixture::ClearServiceLog();
    QORVWINJOIN join = Request(2, "example", "", "example.com");
    join.blNoRestart = 1;
    ASSERT_EQ(QORVWinJoin1(&join), 0) << State();
    EXPECT_TRUE(ServiceRan("S80samba.sh stop"));
    EXPECT_FALSE(ServiceRan("S80samba.sh start"));
}

TEST(WinJoin, MissingArguments)
{
    Appliance();
    // A null request and a null password (even for leaving) both fail. The second fails with
    // ERR_BAD_PARAMETER before any backup is made.
    EXPECT_EQ(QORVWinJoin1(nullptr), -1);
    EXPECT_EQ(State(), "QORVWinJoin1=Error System.\n");
    QORVWINJOIN join = Request(0, "office");
    join.szPasswd = nullptr;
    EXPECT_EQ(QORVWinJoin1(&join), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_FALSE(fixture::Exists("/usr/qorv/etc/smb.conf.bak"));
}

TEST(WinJoin, RefusedAnswersOfTools)
{
    // A realm or workgroup a tool answers goes into the configuration
    // files only when it is a plain name.
    Appliance();
    // A realm answer containing ']' and a workgroup answer containing '=' are refused, and the RPC
    // fallback fails too. The configuration stays untouched and no workgroup file is written.
    Domain({{"ads info -w 10.0.0.9", "Realm=EVIL.COM]\n", 0}, {"rpc join *", "", 1}});
    fixture::DomainTool(fixture::kNmblookup, {{"-A *", "\t_EV=IL  #1c$ - #GROUP$ B <ACTIVE>\n", 0}});
    QORVWINJOIN join = Request(2, "example", "10.0.0.9");
    EXPECT_EQ(QORVWinJoin1(&join), -1);
    EXPECT_EQ(fixture::ReadFile(kSmbConf), std::string(kWorkgroupGlobal) + kShares);
    EXPECT_FALSE(fixture::Exists("/usr/qorv/etc/private/workgroup"));
}

TEST(WinJoin, DomainJoinedSet)
{
    Appliance("[global]\n\tsecurity=ads\n\trealm=EXAMPLE.COM\n\tworkgroup=EXAMPLE\n");
    // 1 marks the info file "yes" and adds admin users for the workgroup's Enterprise Admins and
    // Domain Admins groups; 0 marks it "no".
    ASSERT_EQ(QORVWinDomainJoinedSet(1), 0);
    EXPECT_NE(fixture::ReadFile("/etc/qorvinfo.conf").find("domainjoined=\"yes\""), std::string::npos);
    EXPECT_NE(fixture::ReadFile(kSmbConf).find("\tadmin users=@EXAMPLE\\Enterprise Admins,@EXAMPLE\\Domain Admins\n"),
              std::string::npos);
    ASSERT_EQ(QORVWinDomainJoinedSet(0), 0);
    EXPECT_NE(fixture::ReadFile("/etc/qorvinfo.conf").find("domainjoined=\"no\""), std::string::npos);
}

TEST(WinJoin, DomainJoinStoresAccountAndRefreshesInBackground)
{
    Appliance();
    // The getauthuser answer returns the stored account for the background refresh. The ads user
    // and group answers become the domain user and group lists.
    Domain({{"getauthuser", "EXAMPLE\\administrator%" + std::string(kPassword) + "\n", 0},
            {"ads user *", "EXAMPLE\\alice:1\n", 0},
            {"ads group *", "EXAMPLE\\staff:2\n", 0}});
    fixture::LayOutAccounts(fixture::DefaultAccountFiles());
    fixture::LayOutGroups(fixture::DefaultGroupFiles());
    // A child named winbindd runs during the join and is killed and reaped at the end.
    pid_t winbindd = fixture::DaemonChild({"winbindd"});
    QORVWINJOIN join = Request(1, "example", "", "example.com");
    ASSERT_EQ(QORVWinJoin1(&join), 0) << State();
    // Mode 1 stores the account with setauthuser, passing only -U and the user name.
    EXPECT_TRUE(Called(fixture::kNet, {"setauthuser", "-U", "administrator"}));
    // The refresh ends with the tdb backup; it runs once, in one process.
    for (int i = 0; i < 500 && !ServiceRan("S80samba.sh bkptdb"); i++) {
        usleep(20000);
    }
    usleep(300000);
    int backups = 0;
    for (const std::string &run : fixture::ServiceLog()) {
        backups += run == "S80samba.sh bkptdb";
    }
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/private/domain_group"), "EXAMPLE\\staff:2\n");
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/private/domain_user"), "EXAMPLE\\alice:1\n");
    EXPECT_TRUE(fixture::SyslogHas("backup tdb"));
    kill(winbindd, SIGKILL);
    fixture::ChildEndSignal(winbindd);
    ExpectPasswordNowhere();
}
