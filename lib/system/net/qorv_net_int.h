// What the network family shares inside: the socket every request goes
// through, the shared hold of the host lock around reading the interface
// configuration, and the checks of the texts that name interfaces and
// values.
#pragma once

#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "qlib_err.h"
#include "qorv_net.h"

namespace qnet
{

// An AF_INET datagram socket for interface requests, closed with the guard.
class Socket
{
  public:
    Socket();
    ~Socket();
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    bool Ok() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // One interface request through the platform layer; false on failure.
    bool Request(unsigned long request, struct ifreq &ifr) const;

  private:
    int fd_;
};

// The host lock held shared, waiting up to 5 seconds; given back with the
// guard. Holds nest within the process.
class HostLock
{
  public:
    HostLock();
    ~HostLock();
    HostLock(const HostLock &) = delete;
    HostLock &operator=(const HostLock &) = delete;
    bool Held() const { return held_; }

  private:
    bool held_;
};

// True when the name fits a kernel interface request: 1 to 15 characters,
// so the kernel never reads it cut to another interface's name.
bool FitsIfname(const char *szIfname);
// A request record naming the interface (the caller checked the length).
struct ifreq IfreqFor(const char *szIfname);
// The IPv4 address of a request's answer as a word in network byte order,
// and an address word as dotted text.
uint32_t Ipv4Word(const struct sockaddr &addr);
std::string Ipv4Text(uint32_t ulAddr);
// "/etc/sysconfig/network-scripts/ifcfg-<name>" and
// "/etc/dhcpc/dhcpcd-<name>.info".
std::string IfcfgPath(const char *szIfname);
std::string DhcpInfoPath(const char *szIfname);
// Reads a whole decimal number (blanks around it allowed) that fits an int.
bool ParseDecimal(const char *szText, int *pnValue);

} // namespace qnet

// Logs a refused argument the way the family's callers expect it.
#define QORV_NET_LOG_INVALID_ARG(cond, value) QLIB_LOGERR("Invaild Argument (%s)=[%d]\n", (cond), (value))
