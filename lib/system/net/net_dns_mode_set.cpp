// Switches the DNS source between the static server and the automatic
// sources (PPPoE, DHCP) and installs the resolver file of the new source.
#include <cstring>

#include "qlib_lock.h"
#include "qorv_net_int.h"

int QORVNetDNSModeSet(const char *szMode)
{
    if (!szMode) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szMode", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (strcmp(szMode, "static") != 0 && strcmp(szMode, "auto") != 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (QLIBCINFOSetKeyValue("dns_mode", szMode) != 0) {
        return -1;
    }
    return QORVNetDNSUpdate() == 0 ? 0 : -1;
}
