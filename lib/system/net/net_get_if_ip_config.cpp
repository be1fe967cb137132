// The configured address settings of an interface: from the DHCP client's
// information file when the interface uses DHCP (waiting a little for the
// client to write it), else from the interface configuration file.
#include <unistd.h>

#include <string>

#include "qlib_file.h"
#include "qorv_net_int.h"

int QORVNetGetIfIPConfig(const char *szIfname, QORVNETINFO *pNetInfo)
{
    if (!szIfname) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szIfname", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!pNetInfo) {
        QLIB_LOG_INVALID_ARG("NULL != pNetInfo", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    qnet::HostLock lock;
    if (!lock.Held()) {
        QLIB_ERR_SET(ERR_LOCK);
        return -1;
    }

    std::string szFile;
    if (BlQORVLnxIsDHCP(szIfname)) {
        pNetInfo->nType = QORV_NET_TYPE_DHCP;
        szFile = qnet::DhcpInfoPath(szIfname);
        // The DHCP client writes its file once it has a lease.
        for (int check = 0; check < 3 && !QLIBCFileExist(szFile.c_str()); ++check) {
            sleep(1);
        }
    } else {
        pNetInfo->nType = QORV_NET_TYPE_STATIC;
        szFile = qnet::IfcfgPath(szIfname);
    }
    if (QLIBCFileGetKeyValue(szFile.c_str(), "IPADDR", pNetInfo->szIP, sizeof(pNetInfo->szIP), 0) <= 0) {
        return -1;
    }
    if (QLIBCFileGetKeyValue(szFile.c_str(), "NETMASK", pNetInfo->szMask, sizeof(pNetInfo->szMask), 0) <= 0) {
        return -1;
    }
    return 0;
}
