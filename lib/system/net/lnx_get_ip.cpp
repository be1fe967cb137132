// The configured address of a listed interface, as its configuration or its
// DHCP lease gives it.
#include <cstring>
#include <string>

#include "qlib_file.h"
#include "qorv_net_int.h"

int QORVLnxGetIP(const char *szIfname, char *szOut, int cbOut)
{
    if (!szIfname || !szOut || !*szIfname || cbOut <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!QORVNetIsDevTypeMatch(szIfname, QLIB_NET_IF_DEFAULT)) {
        memset(szOut, 0, cbOut);
        return 0;
    }
    std::string szFile = BlQORVLnxIsDHCP(szIfname) ? qnet::DhcpInfoPath(szIfname) : qnet::IfcfgPath(szIfname);
    if (QLIBCFileGetKeyValue(szFile.c_str(), "IPADDR", szOut, cbOut, 0) <= 0) {
        szOut[0] = '\0';
        QLIB_LOGERR("Failed to QLIBCFileGetKeyValue(IPADDR) qorverr=[0x%04X]", QLIBCErrGet());
        return -1;
    }
    return 1;
}
