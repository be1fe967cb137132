// What the network family shares inside: the socket every request goes
// through, the shared hold of the host lock around reading the interface
// configuration, and the checks of the texts that name interfaces and
// values.
#pragma once

#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qlib_err.h"
#include "qorv_net.h"

namespace qnet
{

// A list getaddrinfo() gave, handed back with freeaddrinfo().
struct AddrInfoFree {
    void operator()(struct addrinfo *pai) const { freeaddrinfo(pai); }
};
using AddrInfoPtr = std::unique_ptr<struct addrinfo, AddrInfoFree>;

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
// True when the name may become part of a path: an interface or bond name
// of 1 to 15 characters without '/', and neither "." nor "..".
bool IsIfname(const char *szIfname);

// The standard output of a tool, read line by line while it runs. The
// tool runs from an argument vector, never through a shell, in a clean
// child: "/dev/null" as its input and errors, none of the caller's lock
// files, a session of its own, "/" as working folder and only PATH of the
// environment. The guard closes the pipe and collects the child (ended at
// once when the caller stopped reading early).
class ToolOutput
{
  public:
    ToolOutput(const char *szPath, const std::vector<std::string> &args);
    ~ToolOutput();
    ToolOutput(const ToolOutput &) = delete;
    ToolOutput &operator=(const ToolOutput &) = delete;
    bool Started() const { return fp_ != nullptr; }
    // The next line without its line feed; false at the end.
    bool ReadLine(std::string *pLine);

  private:
    pid_t pid_ = -1;
    FILE *fp_ = nullptr;
    bool eof_ = false;
    struct sigaction oldChld_ = {};
    bool chldChanged_ = false;
};

// True when the socket's pending connect ended without an error.
bool ConnectSucceeded(int fd);

// The NetBIOS tool and the address word of one of its answer lines: a line
// holding the host followed by '<' ("192.168.1.20 nas<00>") answers with
// its first word, when that is an IPv4 address text.
#define QORV_NMBLOOKUP "/usr/qorv/bin/nmblookup"
bool NmbLookupAddress(std::string_view line, std::string_view host, std::string *pAddr);
// True when the host may be handed to the NetBIOS tool: a name it cannot
// take for one of its options.
bool NmbLookupHostOk(const char *szHost);

// Bonding: the driver's files, the configuration files, and the tools that
// copy and move them (run from argument vectors: the names come from the
// caller's record).
#define QORV_IFCFG_FORMAT "%s=%s\n"
std::string BondSysPath(const char *szBond, const char *szFile);
std::string BondStatusPath(const char *szBond);
std::string SavedPath(const char *szIfname);
// cp -f and mv -f of the system; true when the tool succeeded.
bool CopyFile(const std::string &from, const std::string &to);
bool MoveFile(const std::string &from, const std::string &to);
// The mode of the first line of the driver's "mode" file: QORV_BOND_8023AD
// for "802.3ad 4", QORV_BOND_BALANCE_ALB for "balance-alb 6",
// QORV_BOND_ACTIVE_BACKUP for "active-backup 1", else QORV_BOND_NONE.
int BondModeOfLine(std::string_view line);
// True when a line of the driver's status is the 802.3ad partner's
// address line; *pbPartner tells whether it names a partner.
bool BondPartnerLine(std::string_view line, bool *pbPartner);
// True when "BOOTPROTO" is "static" or "dhcp" in any case.
bool IsAddressProto(const char *szProto);

// Whole files kept in memory and put back as they were (a file that did
// not exist is removed again), each through a temporary file beside it.
class FilesSnapshot
{
  public:
    void Take(const std::string &path);
    // True when every file is back.
    bool Restore() const;

  private:
    struct Entry {
        std::string path;
        bool existed;
        std::string content;
        mode_t mode;
    };
    std::vector<Entry> entries_;
};

// Files of the PPPoE tools.
#define QORV_PPPOE_CONF "/etc/ppp/pppoe.conf"
#define QORV_PAP_SECRETS "/etc/ppp/pap-secrets"
#define QORV_PAP_SECRETS_TMP "/etc/ppp/pap-secrets.tmp"
// User names are stored with a backslash before every '#', so the PPPoE
// scripts do not read the rest as a comment.
std::string EscapeHash(std::string_view user);
std::string UnescapeHash(std::string_view user);
// One line of "pap-secrets" (only its first 511 characters count): the user
// before the first '*' (trimmed, '#' unescaped, at most 255 characters) and
// the password after it (trimmed, at most 31). False for a comment line or
// one without '*'.
bool PapSecretsLine(std::string_view line, std::string *pUser, std::string *pPassword);

} // namespace qnet

// Logs a line with the source file and line in front as "%s (%d) ": the
// PPPoE settings' lines have always had this form, and readers of the log
// look for it, so they do not take QLIB_LOGERR's "%s:%d ".
#define QORV_NET_LOG_AT(fmt, ...) syslog(LOG_ERR, "%s (%d) " fmt, __FILE_NAME__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
