// With UPnP port mapping on ("runupnpportmapping"), marks the default
// gateway's entry of the port-forwarding routers as a UPnP router. The
// entry must be there already: only its "router_type" is set.
#include <cstring>

#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_net.h"

int UpdateUPnPRouterConf()
{
    const char *szRouterConf = "/etc/portforward/router.conf";
    if (QLIBCFileCheckKeyValue(QLIB_INFO_FILE, "runupnpportmapping", "yes", 0) != 1) {
        return 0;
    }
    char szGateway[16] = "";
    if (QORVNetDefaultGatewayGet(szGateway, sizeof(szGateway)) < 0) {
        QLIB_LOGERR("Failed to get default gateway.");
        return -1;
    }
    if (!QORVNetIsIPAddr(szGateway) || strcmp(szGateway, "0.0.0.0") == 0) {
        QLIB_LOGERR("InValied Gateway IP [%s]", szGateway);
        return -1;
    }
    if (QLIBCFileSetSectionValue(szRouterConf, szGateway, "router_type", "upnp", QLIB_KV_FORMAT) < 0) {
        QLIB_LOGERR("Failed to set section of [%s] in file[%s]", szGateway, szRouterConf);
        return -1;
    }
    return 0;
}
