// The gateway of the default route, read from the kernel's routing table
// "/proc/net/route" (addresses there are hexadecimal words in network byte
// order).
#include <syslog.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "qorv_net_int.h"

namespace
{

// Route flags: the route is up and goes through a gateway.
constexpr unsigned kRouteUpGateway = 0x3;

} // namespace

// Returns 0 with the gateway text in szOut, or 0 with szOut left empty when no default route is
// listed; -1 on bad arguments, an unreadable table, a malformed line or a short buffer.
int QORVNetDefaultGatewayGet(char *szOut, int cbOut)
{
    if (!szOut || cbOut <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Cleared first so that a table without a default route leaves an empty string.
    memset(szOut, 0, cbOut);
    std::ifstream in("/proc/net/route");
    if (!in.is_open()) {
        int err = errno;
        QORV_NET_LOG_AT("Failed to open /proc/net/route, errno=[%s/%d]", strerror(err), err);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    std::string line;
    // The first line holds the column names.
    std::getline(in, line);
    while (std::getline(in, line)) {
        size_t fields = line.find_first_of(" \t");
        // The scan starts after the interface name; a line without whitespace scans "" and fails.
        const char *pFields = fields == std::string::npos ? "" : line.c_str() + fields;
        unsigned long ulDest = 0, ulGateway = 0, ulMask = 0;
        unsigned flags = 0;
        int refCnt = 0, use = 0, metric = 0, mtu = 0, window = 0, irtt = 0;
        // One malformed line fails the whole read, even if a default route follows.
        if (sscanf(pFields, "%lx%lx%X%d%d%d%lx%d%d%d", &ulDest, &ulGateway, &flags, &refCnt, &use, &metric, &ulMask,
                   &mtu, &window, &irtt) < 10) {
            int err = errno;
            QORV_NET_LOG_AT("Unknow kernel routing table format, errno=[%s/%d]", strerror(err), err);
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            return -1;
        }
        // Both the up (0x1) and gateway (0x2) bits are needed: flags 0003 pass, while 0001, a
        // route on the link itself, does not.
        if ((flags & kRouteUpGateway) == kRouteUpGateway && ulDest == 0 && ulMask == 0) {
            std::string szGateway = qnet::Ipv4Text(static_cast<uint32_t>(ulGateway));
            // The terminator needs room too: a 15-character address needs cbOut of at least 16.
            if (szGateway.size() >= static_cast<size_t>(cbOut)) {
                QLIB_ERR_SET(ERR_BUFFER_SIZE);
                return -1;
            }
            memcpy(szOut, szGateway.c_str(), szGateway.size() + 1);
            // The first default route in table order wins.
            break;
        }
    }
    return 0;
}
