// The address family an address text parses as: how the DNS and host code
// tell IPv4 from IPv6 server and host texts.
#include <arpa/inet.h>
#include <sys/socket.h>

#include "qorv_net.h"

int NetIAddrFamilyGet(const char *szAddr)
{
    if (!szAddr) {
        return 0;
    }
    unsigned char addr[sizeof(struct in6_addr)];
    if (inet_pton(AF_INET, szAddr, addr) == 1) {
        return AF_INET;
    }
    if (inet_pton(AF_INET6, szAddr, addr) == 1) {
        return AF_INET6;
    }
    return 0;
}
