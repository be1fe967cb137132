// Shared pieces of the network family: socket and lock guards, name and
// number checks, and the paths of the interface configuration files.
#include "qorv_net_int.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform.h"
#include "qlib_lock.h"

namespace qnet
{

Socket::Socket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}

Socket::~Socket()
{
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool Socket::Request(unsigned long request, struct ifreq &ifr) const
{
    return PLATIoctl(fd_, request, &ifr) == 0;
}

HostLock::HostLock() : held_(QLIBCFileLock(QLIB_LOCK_HOST | QLIB_LOCK_SHARED, 5) == 0) {}

HostLock::~HostLock()
{
    if (held_) {
        QLIBCFileUnlock(QLIB_LOCK_HOST);
    }
}

bool FitsIfname(const char *szIfname)
{
    size_t cb = strnlen(szIfname, IFNAMSIZ);
    return cb > 0 && cb < IFNAMSIZ;
}

struct ifreq IfreqFor(const char *szIfname)
{
    struct ifreq ifr;
    memset(&ifr, 0, sizeof(ifr));
    strncpy(ifr.ifr_name, szIfname, IFNAMSIZ - 1);
    return ifr;
}

uint32_t Ipv4Word(const struct sockaddr &addr)
{
    struct sockaddr_in sin;
    memcpy(&sin, &addr, sizeof(sin));
    return sin.sin_addr.s_addr;
}

std::string Ipv4Text(uint32_t ulAddr)
{
    struct in_addr in;
    in.s_addr = ulAddr;
    char szText[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &in, szText, sizeof(szText));
    return szText;
}

std::string IfcfgPath(const char *szIfname)
{
    return std::string("/etc/sysconfig/network-scripts/ifcfg-") + szIfname;
}

std::string DhcpInfoPath(const char *szIfname)
{
    return std::string("/etc/dhcpc/dhcpcd-") + szIfname + ".info";
}

bool ParseDecimal(const char *szText, int *pnValue)
{
    errno = 0;
    char *pEnd = nullptr;
    long value = strtol(szText, &pEnd, 10);
    if (pEnd == szText || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    while (isspace(static_cast<unsigned char>(*pEnd))) {
        ++pEnd;
    }
    if (*pEnd != '\0') {
        return false;
    }
    *pnValue = static_cast<int>(value);
    return true;
}

} // namespace qnet
