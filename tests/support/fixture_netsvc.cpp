// Network service helpers of the fixture (see fixture_netsvc.h).
#include "fixture_netsvc.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "fixture.h"
#include "fixture_service.h"
#include "platform.h"

namespace fixture
{

namespace
{

// Binds a TCP socket to a free port of the address; returns the descriptor.
int BoundSocket(const std::string &address, int *pPort)
{
    struct sockaddr_storage ss;
    memset(&ss, 0, sizeof(ss));
    socklen_t cb;
    int family;
    if (address.find(':') != std::string::npos) {
        auto *p6 = reinterpret_cast<struct sockaddr_in6 *>(&ss);
        p6->sin6_family = family = AF_INET6;
        inet_pton(AF_INET6, address.c_str(), &p6->sin6_addr);
        cb = sizeof(*p6);
    } else {
        auto *p4 = reinterpret_cast<struct sockaddr_in *>(&ss);
        p4->sin_family = family = AF_INET;
        inet_pton(AF_INET, address.c_str(), &p4->sin_addr);
        cb = sizeof(*p4);
    }
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // getsockname reads the bound address back into the same storage, which is how the port the
    // kernel chose is learned.
    if (fd < 0 || bind(fd, reinterpret_cast<struct sockaddr *>(&ss), cb) != 0 ||
        getsockname(fd, reinterpret_cast<struct sockaddr *>(&ss), &cb) != 0) {
        throw std::runtime_error("cannot bind a socket to " + address + ": " + strerror(errno));
    }
    *pPort = ntohs(family == AF_INET6 ? reinterpret_cast<struct sockaddr_in6 *>(&ss)->sin6_port
                                      : reinterpret_cast<struct sockaddr_in *>(&ss)->sin_port);
    return fd;
}

} // namespace

RunningProgram::RunningProgram(const std::string &path) : pid_(DaemonChild({path, "3600"})) {}

RunningProgram::~RunningProgram()
{
    // kill with a pid of 0 or below would reach a process group or every process, so only a
    // positive pid is signalled; SIGKILL cannot be caught, and the wait reaps the child so no
    // zombie stays behind.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

Listener::Listener(const std::string &address)
{
    fd_ = BoundSocket(address, &port_);
    // Up to 8 pending connections can queue until AcceptAndRead takes one; port_ is already known
    // before listen runs.
    if (listen(fd_, 8) != 0) {
        throw std::runtime_error("cannot listen on " + address);
    }
}

Listener::~Listener()
{
    if (fd_ >= 0) {
        close(fd_);
    }
}

std::string Listener::AcceptAndRead()
{
    struct pollfd pfd = {fd_, POLLIN, 0};
    // On a timeout or a poll error the sentinel text is returned instead of blocking in accept, so
    // a test sees the miss in its comparison.
    if (poll(&pfd, 1, 1000) != 1) {
        return "<no connection>";
    }
    int fd = accept(fd_, nullptr, nullptr);
    std::string data;
    char buf[64];
    struct pollfd pin = {fd, POLLIN, 0};
    // The loop ends when the peer hangs up (read gives 0), when a read fails, or when a second
    // passes with nothing to read.
    while (poll(&pin, 1, 1000) == 1) {
        ssize_t cb = read(fd, buf, sizeof(buf));
        if (cb <= 0) {
            break;
        }
        data.append(buf, static_cast<size_t>(cb));
    }
    close(fd);
    return data;
}

int ClosedPort(const std::string &address)
{
    int port = 0;
    // The socket is closed without ever listening, so the port the kernel chose has no listener
    // and a connect to it is refused.
    close(BoundSocket(address, &port));
    return port;
}

void MakeBond(const std::string &bond, const std::string &modeLine, const std::vector<std::string> &slaves,
              const std::string &status)
{
    std::string slaveLine;
    for (const std::string &slave : slaves) {
        // Names are joined with single spaces, e.g. {"eth0", "eth1"} gives "eth0 eth1"; an empty
        // list writes only a newline.
        slaveLine += (slaveLine.empty() ? "" : " ") + slave;
    }
    std::string dir = "/sys/class/net/" + bond + "/bonding/";
    WriteFile(dir + "slaves", slaveLine + "\n");
    WriteFile(dir + "mode", modeLine + "\n");
    MakeDirs("/sys/module/bonding");
    std::string statusPath = std::string(PLAT_EMU_ROOT) + "/net/" + bond + "/bonding";
    // The status lives under the platform emulation root; an empty status removes a file left by
    // an earlier call, so the bond has none.
    if (status.empty()) {
        unlink(statusPath.c_str());
    } else {
        WriteFile(statusPath, status, 0600);
    }
}

std::string BondStatus8023ad(const std::string &partnerMac)
{
    return "Ethernet Channel Bonding Driver: v3.7.1 (April 27, 2011)\n"
           "\n"
           "Bonding Mode: IEEE 802.3ad Dynamic link aggregation\n"
           "Transmit Hash Policy: layer2 (0)\n"
           "MII Status: up\n"
           "MII Polling Interval (ms): 100\n"
           "\n"
           "802.3ad info\n"
           "LACP rate: fast\n"
           "Aggregator selection policy (ad_select): stable\n"
           "Active Aggregator Info:\n"
           "\tAggregator ID: 1\n"
           "\tNumber of ports: 2\n"
           "\tActor Key: 17\n"
           "\tPartner Key: 1\n"
           "\tPartner Mac Address: " +
           partnerMac +
           "\n"
           "\n"
           "Slave Interface: eth0\n"
           "MII Status: up\n";
}

} // namespace fixture
