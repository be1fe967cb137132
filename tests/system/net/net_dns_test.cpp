// The resolver file: the static server, the DNS mode, and the update that
// installs the chosen source's file under the host lock.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_netsvc.h"
#include "fixture_service.h"
#include "lock_holder.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_net.h"

namespace
{

// Every update writes this file. It starts at mode 0600, and a replacement shows up as 0644.
const std::string kResolv = "/etc/resolv.conf";
// The staged static server that QORVNetDNSSet writes. Every update run removes it, even when it is
// not used.
const std::string kStatic = "/etc/resolv.conf.static";
const std::string kPppoe = "/etc/ppp/resolv.conf.pppoe";
const std::string kDhcp = "/etc/dhcpc/resolv.conf";
// The resolver text before each update. A case that expects it back expects no replacement and no
// daemon reload.
const std::string kOld = "nameserver 192.0.2.53\n";

// Returns the value of the first line of the form key="value" in the info file, or "<absent>" when
// no line matches.
std::string InfoLineValue(const std::string &key)
{
    std::string text = fixture::ReadFile("/etc/qorvinfo.conf");
    std::string prefix = key + "=\"";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // The prefix test runs first, so back() is reached only on a line at least as long as the
        // prefix, never on an empty one.
        if (line.compare(0, prefix.size(), prefix) == 0 && line.back() == '"') {
            return line.substr(prefix.size(), line.size() - prefix.size() - 1);
        }
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return "<absent>";
}

} // namespace

TEST(NetDNS, AddressTexts)
{
    const struct {
        const char *szText;
        int family;
    } cases[] = {
        {"192.0.2.1", AF_INET}, {"2001:db8::53", AF_INET6}, {"::1", AF_INET6}, {"", 0},
        {"dns.example.com", 0}, {"192.0.2.256", 0},         {" 192.0.2.1", 0}, {"192.0.2.1\n", 0},
    };
    // The parse is strict: a leading space, a trailing newline, an octet of 256 or a host name all
    // give 0, and checkDNSIp is true exactly when a family is found.
    for (const auto &c : cases) {
        EXPECT_EQ(NetIAddrFamilyGet(c.szText), c.family) << c.szText;
        EXPECT_EQ(checkDNSIp(c.szText), c.family != 0) << c.szText;
    }
    EXPECT_EQ(NetIAddrFamilyGet(nullptr), 0);
    EXPECT_FALSE(checkDNSIp(nullptr));
}

// One arrangement of sources and what the update makes of it.
struct UpdateCase {
    // info becomes the appliance's key/value settings. running starts a process for each path for
    // the length of the case.
    const char *szName;
    std::map<std::string, std::string> info;
    std::map<std::string, std::string> files; // path to content
    std::vector<std::string> running;         // daemons by program path
    std::string resolv;                       // "/etc/resolv.conf" afterwards
    std::vector<std::string> gone;            // files the update removed
};

TEST(NetDNS, UpdateInstallsTheChosenSource)
{
    const std::string kStaticText = "nameserver\t192.0.2.10\n";
    const std::string kPppoeText = "nameserver 198.51.100.1\nnameserver 198.51.100.2\n";
    const std::string kDhcpText = "search example.net\nnameserver 203.0.113.7\n";
    // Choices shown by the cases: static mode, in any case, uses the staged server if there is
    // one. Otherwise PPPoE is used when enabled and its connect program runs, DHCP when dhcpcd
    // runs, and a DHCP file with no dhcpcd is removed as stale. A missing dns_mode acts as auto.
    const std::vector<UpdateCase> cases = {
        {"static",
         {{"dns_mode", "static"}},
         {{kStatic, kStaticText}, {kPppoe, kPppoeText}},
         {},
         kStaticText,
         {kStatic}},
        {"static spelled in capitals", {{"dns_mode", "STATIC"}}, {{kStatic, kStaticText}}, {}, kStaticText, {kStatic}},
        {"static without a staged server", {{"dns_mode", "static"}}, {{kDhcp, kDhcpText}}, {"/sbin/dhcpcd"}, kOld, {}},
        {"PPPoE link up",
         {{"dns_mode", "auto"}, {"pppoe_enable", "yes"}},
         {{kPppoe, kPppoeText}, {kDhcp, kDhcpText}, {kStatic, kStaticText}},
         {"/usr/sbin/adsl-connect", "/sbin/dhcpcd"},
         kPppoeText,
         {kStatic}},
        {"PPPoE switched off: DHCP",
         {{"dns_mode", "auto"}, {"pppoe_enable", "no"}},
         {{kPppoe, kPppoeText}, {kDhcp, kDhcpText}},
         {"/sbin/dhcpcd"},
         kDhcpText,
         {}},
        {"PPPoE on without a link: DHCP",
         {{"pppoe_enable", "yes"}},
         {{kPppoe, kPppoeText}, {kDhcp, kDhcpText}},
         {"/sbin/dhcpcd"},
         kDhcpText,
         {}},
        {"stale DHCP file", {{"dns_mode", "auto"}}, {{kDhcp, kDhcpText}}, {}, kOld, {kDhcp}},
        {"no source", {{"dns_mode", "auto"}}, {}, {"/sbin/dhcpcd"}, kOld, {}},
    };
    for (const UpdateCase &c : cases) {
        SCOPED_TRACE(c.szName);
        // A fresh layout per case keeps one case's settings and files out of the next.
        fixture::Appliance a;
        a.info = c.info;
        fixture::LayOut(a);
        // Clears the source files and any ".update" file that an earlier case left.
        for (const std::string &path : {kStatic, kPppoe, kDhcp, kResolv + ".update"}) {
            unlink(path.c_str());
        }
        fixture::WriteFile(kResolv, kOld, 0600);
        fixture::ServiceTools();
        fixture::ClearServiceLog();
        for (const auto &[path, content] : c.files) {
            fixture::WriteFile(path, content);
        }
        std::vector<std::unique_ptr<fixture::RunningProgram>> daemons;
        for (const std::string &path : c.running) {
            daemons.push_back(std::make_unique<fixture::RunningProgram>(path));
        }
        ASSERT_EQ(QORVNetDNSUpdate(), 0);
        EXPECT_EQ(fixture::ReadFile(kResolv), c.resolv);
        // The replacement is installed with mode 0644; an unchanged file keeps its 0600.
        EXPECT_EQ(fixture::ModeOf(kResolv), c.resolv == kOld ? 0600u : 0644u);
        EXPECT_FALSE(fixture::Exists(kResolv + ".update"));
        EXPECT_FALSE(fixture::Exists(kStatic)) << "the staged server is consumed by every run";
        // The relay daemon reads the new servers only when reloaded.
        EXPECT_EQ(fixture::ServiceLog(),
                  c.resolv == kOld ? std::vector<std::string>{} : std::vector<std::string>{"S13qorvrelayd.sh hup"});
        for (const auto &[path, content] : c.files) {
            bool removed = std::find(c.gone.begin(), c.gone.end(), path) != c.gone.end();
            EXPECT_EQ(fixture::Exists(path), !removed) << path;
        }
    }
}

TEST(NetDNS, EqualFilesTakeNoLock)
{
    fixture::Appliance a;
    a.info["dns_mode"] = "static";
    fixture::LayOut(a);
    fixture::WriteFile(kResolv, "nameserver\t192.0.2.10\n", 0600);
    fixture::WriteFile(kStatic, "nameserver\t192.0.2.10\n");
    fixture::ServiceTools();
    fixture::ClearServiceLog();
    // The test holds the host lock exclusively. The update must still finish quickly, because
    // resolver text equal to the chosen source is settled without taking the lock.
    locktest::Holder holder(QLIB_LOCK_HOST | QLIB_LOCK_EXCLUSIVE);
    ASSERT_TRUE(holder.Held());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(QORVNetDNSUpdate(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "it waited for the host lock";
    EXPECT_EQ(fixture::ModeOf(kResolv), 0600u) << "the file was not replaced";
    EXPECT_TRUE(fixture::ServiceLog().empty()) << "no daemon was reloaded";
    // Even with nothing to change, the staged server is consumed.
    EXPECT_FALSE(fixture::Exists(kStatic));
}

TEST(NetDNS, FailureAfterTheRenamePutsTheOldFileBack)
{
    fixture::Appliance a;
    a.info["pppoe_enable"] = "yes";
    fixture::LayOut(a);
    fixture::WriteFile(kResolv, kOld, 0600);
    // A source the copy cannot take (a folder).
    fixture::MakeDirs(kPppoe);
    fixture::RunningProgram link("/usr/sbin/adsl-connect");
    fixture::ServiceTools();
    fixture::ClearServiceLog();
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVNetDNSUpdate(), -1);
    EXPECT_TRUE(fixture::ServiceLog().empty()) << "no daemon was reloaded";
    // The copy failure is reported as ERR_COPY. The previous resolver file is back with its
    // content and mode, and no ".update" file is left.
    EXPECT_EQ(QLIBCErrGet(), ERR_COPY);
    EXPECT_EQ(fixture::ReadFile(kResolv), kOld);
    EXPECT_EQ(fixture::ModeOf(kResolv), 0600u);
    EXPECT_FALSE(fixture::Exists(kResolv + ".update"));
    EXPECT_TRUE(fixture::SyslogHas("copy /etc/resolv.conf form /etc/ppp/resolv.conf.pppoe failed"));
    // Removing the folder lets later cases write the PPPoE file.
    fixture::RemoveTree(kPppoe);
}

TEST(NetDNS, HeldHostLockFailsTheChange)
{
    fixture::Appliance a;
    a.info["dns_mode"] = "static";
    fixture::LayOut(a);
    fixture::WriteFile(kResolv, kOld, 0600);
    fixture::WriteFile(kStatic, "nameserver\t192.0.2.10\n");
    // Even a shared hold on the host lock makes the update fail. The resolver file is untouched,
    // but the staged server is still removed.
    locktest::Holder holder(QLIB_LOCK_HOST | QLIB_LOCK_SHARED);
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(QORVNetDNSUpdate(), -1);
    EXPECT_EQ(fixture::ReadFile(kResolv), kOld);
    EXPECT_FALSE(fixture::Exists(kStatic));
    EXPECT_TRUE(fixture::SyslogHas("QLIBCFileLock failed.[0x0400"));
}

TEST(NetDNS, SetWritesTheStaticServerThroughTheMode)
{
    fixture::Appliance a;
    a.info["dns_mode"] = "auto";
    fixture::LayOut(a);
    fixture::WriteFile(kResolv, kOld, 0600);
    // Each server, IPv4 or IPv6, is written as one "nameserver\t" line. dns_mode is switched to
    // static and the update consumes the staged file and its ".tmp".
    for (const char *szServer : {"192.0.2.10", "2001:db8::53"}) {
        ASSERT_EQ(QORVNetDNSSet(szServer), 0) << szServer;
        EXPECT_EQ(fixture::ReadFile(kResolv), std::string("nameserver\t") + szServer + "\n");
        EXPECT_EQ(fixture::ModeOf(kResolv), 0644u);
        EXPECT_FALSE(fixture::Exists(kStatic));
        EXPECT_FALSE(fixture::Exists(kStatic + ".tmp"));
        EXPECT_EQ(InfoLineValue("dns_mode"), "static");
    }
    std::string before = fixture::ReadFile(kResolv);
    // A server followed by a second line is refused, so only one nameserver line can ever be
    // written. An empty text or a host name is refused too.
    for (const char *szBad : {"", "dns.example.com", "192.0.2.10\nnameserver 203.0.113.66"}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVNetDNSSet(szBad), -1) << szBad;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
    EXPECT_EQ(QORVNetDNSSet(nullptr), -1);
    EXPECT_EQ(fixture::ReadFile(kResolv), before);
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (FALSE != checkDNSIp(szDNS))=[0]"));
}

TEST(NetDNS, ModeIsStaticOrAutoExactly)
{
    fixture::Appliance a;
    a.info["dns_mode"] = "auto";
    fixture::LayOut(a);
    // Only the exact lowercase words are accepted here, although the update reads "STATIC" in the
    // info file as static.
    for (const char *szMode : {"Static", "AUTO", "dhcp", ""}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVNetDNSModeSet(szMode), -1) << szMode;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
    EXPECT_EQ(QORVNetDNSModeSet(nullptr), -1);
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (((void *)0) != szMode)=[0]"));
    EXPECT_EQ(InfoLineValue("dns_mode"), "auto");

    fixture::WriteFile(kResolv, kOld);
    fixture::WriteFile(kDhcp, "nameserver 203.0.113.7\n");
    fixture::RunningProgram dhcpcd("/sbin/dhcpcd");
    // Switching to static with no staged server keeps the resolver file as it is.
    EXPECT_EQ(QORVNetDNSModeSet("static"), 0);
    EXPECT_EQ(InfoLineValue("dns_mode"), "static");
    EXPECT_EQ(fixture::ReadFile(kResolv), kOld) << "no static server staged";
    // Back in auto with dhcpcd running, the DHCP file is installed.
    EXPECT_EQ(QORVNetDNSModeSet("auto"), 0);
    EXPECT_EQ(fixture::ReadFile(kResolv), "nameserver 203.0.113.7\n");
}
