// Whether a text can be a DNS server of the resolver file: an IPv4 or IPv6
// address, never a name (the resolver would need a server to find it).
#include "qorv_net.h"

bool checkDNSIp(const char *szDNS)
{
    return szDNS && szDNS[0] != '\0' && NetIAddrFamilyGet(szDNS) != 0;
}
