// Whether a TCP service of a host answers within a time limit: each of the
// host's addresses is tried in turn with a non-blocking connect, then the
// addresses its NetBIOS name answers with. The wait uses poll(), which
// takes a descriptor of any number.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qlib_fd.h"
#include "qorv_net_int.h"

namespace
{

long long NowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// One connect attempt; true when the connection was made in time.
bool TryConnect(int family, int type, int protocol, const struct sockaddr *pAddr, socklen_t cbAddr, int nTimeout)
{
    FdGuard fd(socket(family, type | SOCK_CLOEXEC, protocol));
    if (fd.fd < 0) {
        return false;
    }
    int flags = fcntl(fd.fd, F_GETFL);
    if (flags < 0 || fcntl(fd.fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        return false;
    }
    if (connect(fd.fd, pAddr, cbAddr) == 0) {
        return true;
    }
    if (errno != EINPROGRESS) {
        return false;
    }
    long long deadline = NowMs() + static_cast<long long>(nTimeout > 0 ? nTimeout : 0) * 1000;
    struct pollfd pfd = {fd.fd, POLLIN | POLLOUT, 0};
    int ready;
    do {
        long long left = deadline - NowMs();
        ready = poll(&pfd, 1, static_cast<int>(left > 0 ? left : 0));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0 || !(pfd.revents & (POLLIN | POLLOUT)) || !qnet::ConnectSucceeded(fd.fd)) {
        return false;
    }
    // The service sees a client that spoke, not a probe that hung up at once.
    const char zero = 0;
    send(fd.fd, &zero, 1, MSG_NOSIGNAL);
    return true;
}

bool ConnectResolved(const char *szHost, int nPort, int nTimeout)
{
    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo *paiList = nullptr;
    if (getaddrinfo(szHost, std::to_string(nPort).c_str(), &hints, &paiList) != 0) {
        return false;
    }
    qnet::AddrInfoPtr list(paiList);
    for (const struct addrinfo *pai = paiList; pai; pai = pai->ai_next) {
        if (TryConnect(pai->ai_family, pai->ai_socktype, pai->ai_protocol, pai->ai_addr, pai->ai_addrlen, nTimeout)) {
            return true;
        }
    }
    return false;
}

bool ConnectNetBios(const char *szHost, int nPort, int nTimeout)
{
    if (!qnet::NmbLookupHostOk(szHost)) {
        return false;
    }
    qnet::ToolOutput tool(QORV_NMBLOOKUP, {szHost});
    std::string line, addr;
    while (tool.ReadLine(&line)) {
        struct sockaddr_in sin;
        memset(&sin, 0, sizeof(sin));
        sin.sin_family = AF_INET;
        sin.sin_port = htons(static_cast<uint16_t>(nPort));
        if (!qnet::NmbLookupAddress(line, szHost, &addr) || inet_pton(AF_INET, addr.c_str(), &sin.sin_addr) != 1) {
            continue;
        }
        if (TryConnect(AF_INET, SOCK_STREAM, 0, reinterpret_cast<struct sockaddr *>(&sin), sizeof(sin), nTimeout)) {
            return true;
        }
    }
    return false;
}

} // namespace

int QORVNetIsConnected(const char *szHost, int nPort, int nTimeout)
{
    if (!szHost) {
        QLIB_LOGERR("bad parameter, szHost is NULL");
        return 0;
    }
    if (ConnectResolved(szHost, nPort, nTimeout) || ConnectNetBios(szHost, nPort, nTimeout)) {
        return 1;
    }
    return 0;
}
