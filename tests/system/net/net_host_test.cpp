// Host lookup with the NetBIOS fallback and the reachability test, over the
// real resolver (the sandbox's "/etc/hosts"), listeners on the loopback
// addresses and a NetBIOS tool that answers as told.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_netsvc.h"
#include "qorv_net.h"

namespace
{

const std::string kNmb = "/usr/qorv/bin/nmblookup";

class Host : public testing::Test
{
  protected:
    void SetUp() override
    {
        fixture::WriteFile("/etc/hosts", "127.0.0.1 localhost\n"
                                         "127.0.0.1 store.example\n"
                                         "::1 store.example\n"
                                         "::1 six.example\n"
                                         "192.0.2.2 slow.example\n");
        // Names the hosts file does not hold are asked of a server that is
        // not there, at once.
        fixture::WriteFile("/etc/resolv.conf", "nameserver 127.0.0.1\noptions attempts:1 timeout:1\n");
        fixture::FakeTool(kNmb, "");
    }

    void NetBios(const std::string &answer) { fixture::FakeTool(kNmb, answer); }
    size_t NetBiosQueries() { return fixture::ToolCalls(kNmb).size(); }
};

std::set<std::string> Addresses(const std::vector<QORVHOSTADDR> &rec, int n)
{
    std::set<std::string> out;
    for (int i = 0; i < n && i < static_cast<int>(rec.size()); ++i) {
        out.insert(std::string(rec[i].szAddr) + "/" + std::to_string(rec[i].family));
    }
    return out;
}

} // namespace

TEST_F(Host, LookupFillsRecordsAndCountsBeyondThem)
{
    std::vector<QORVHOSTADDR> rec(4);
    int n = QORVNetHostAddrGet("store.example", rec.data(), 4, 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(Addresses(rec, n), (std::set<std::string>{"127.0.0.1/2", "::1/10"}));

    // One record, every answer counted.
    std::vector<QORVHOSTADDR> one(2);
    memset(one.data(), 0x5A, sizeof(QORVHOSTADDR) * 2);
    EXPECT_EQ(QORVNetHostAddrGet("store.example", one.data(), 1, 1), 2);
    EXPECT_TRUE(std::string(one[0].szAddr) == "127.0.0.1" || std::string(one[0].szAddr) == "::1");
    EXPECT_EQ(one[1].szAddr[0], 0x5A) << "nothing is stored beyond nMax";
    EXPECT_EQ(QORVNetHostAddrGet("store.example", one.data(), 1, 0), 1);
    EXPECT_EQ(QORVNetHostAddrGet("store.example", nullptr, 0, 1), 2) << "counting only";

    // With a port the same answers.
    EXPECT_EQ(NetIHostAddrGet("six.example", 445, rec.data(), 4, 0), 1);
    EXPECT_STREQ(rec[0].szAddr, "::1");
    EXPECT_EQ(rec[0].family, AF_INET6);
    EXPECT_EQ(NetBiosQueries(), 0u);
    EXPECT_EQ(QORVNetHostAddrGet(nullptr, rec.data(), 4, 0), 0);
}

TEST_F(Host, NetBiosOnlyForBareNames)
{
    NetBios("querying nas on 192.0.2.255\n"
            "192.0.2.20 nas<00>\n"
            "192.0.2.21 nasbox<00>\n"
            "not-an-address nas<00>\n"
            "192.0.2.22 nas<00>\n");
    std::vector<QORVHOSTADDR> rec(4);
    int n = QORVNetHostAddrGet("nas", rec.data(), 4, 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(rec[0].szAddr, "192.0.2.20");
    EXPECT_EQ(rec[0].family, AF_INET);
    EXPECT_STREQ(rec[1].szAddr, "192.0.2.22");
    ASSERT_EQ(NetBiosQueries(), 1u);
    EXPECT_EQ(fixture::ToolCalls(kNmb)[0], std::vector<std::string>{"nas"});

    // Answers stop at the records the caller has.
    EXPECT_EQ(QORVNetHostAddrGet("nas", rec.data(), 1, 1), 1);
    EXPECT_STREQ(rec[0].szAddr, "192.0.2.20");

    // A dotted name or an address text the resolver does not know is no
    // NetBIOS name; nor is one the tool would take for an option.
    size_t before = NetBiosQueries();
    EXPECT_EQ(QORVNetHostAddrGet("nas.unknown.example", rec.data(), 4, 0), 0);
    EXPECT_EQ(QORVNetHostAddrGet("fe80::zz", rec.data(), 4, 0), 0);
    EXPECT_EQ(QORVNetHostAddrGet("-A", rec.data(), 4, 0), 0);
    EXPECT_EQ(NetBiosQueries(), before);

    // A known bare name never reaches NetBIOS.
    EXPECT_EQ(QORVNetHostAddrGet("localhost", rec.data(), 4, 0), 1);
    EXPECT_EQ(NetBiosQueries(), before);
}

TEST_F(Host, ReachabilityOfOpenClosedAndSilentPorts)
{
    fixture::Listener v4("127.0.0.1");
    fixture::Listener v6("::1");
    EXPECT_EQ(QORVNetIsConnected("127.0.0.1", v4.Port(), 2), 1);
    EXPECT_EQ(v4.AcceptAndRead(), std::string(1, '\0')) << "one zero byte is sent";
    EXPECT_EQ(QORVNetIsConnected("six.example", v6.Port(), 2), 1);
    EXPECT_EQ(NetBiosQueries(), 0u);

    // Closed: every address refuses, then NetBIOS is asked too.
    int closed = fixture::ClosedPort();
    EXPECT_EQ(QORVNetIsConnected("store.example", closed, 2), 0);
    ASSERT_EQ(NetBiosQueries(), 1u);
    EXPECT_EQ(fixture::ToolCalls(kNmb)[0], std::vector<std::string>{"store.example"});

    // A name only NetBIOS knows, answering with an address that listens.
    NetBios("127.0.0.1 nas<20>\n");
    EXPECT_EQ(QORVNetIsConnected("nas", v4.Port(), 2), 1);
    EXPECT_EQ(QORVNetIsConnected("nas", closed, 2), 0);

    // No answer within the time limit: an address routed out of a link
    // whose other end is down.
    fixture::SetLinkUp("eth0");
    fixture::AddAddress("eth0", "192.0.2.1/24");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(QORVNetIsConnected("slow.example", 445, 1), 0);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    EXPECT_LT(elapsed, std::chrono::seconds(5));

    EXPECT_EQ(QORVNetIsConnected(nullptr, 80, 1), 0);
    EXPECT_TRUE(fixture::SyslogHas("bad parameter, szHost is NULL"));
}

TEST(NetConnectCheck, OnlyReportedSocketsAreAsked)
{
    fd_set rd, wr;
    FD_ZERO(&rd);
    FD_ZERO(&wr);
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    EXPECT_EQ(NetIConnectCheck(fds[0], &rd, &wr), 0) << "in neither set";
    FD_SET(fds[0], &wr);
    EXPECT_EQ(NetIConnectCheck(fds[0], &rd, &wr), 1);
    EXPECT_EQ(NetIConnectCheck(FD_SETSIZE + 5, &rd, &wr), 0);
    close(fds[0]);
    close(fds[1]);
}
