// Switches the heartbeat of the dynamic-DNS client on; releases of old had
// no such setting and their hosts expired at the provider.
#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"

int UpdateDDNSHeartbeat()
{
    const char *szDdnsConf = "/etc/ddns.conf";
    if (QLIBCFileSetKeyValue(szDdnsConf, "enable_heartbeat", "yes", QLIB_KV_FORMAT) < 0) {
        QLIB_LOGERR("QLIBCFileSetKeyValue %s failed", szDdnsConf);
        return -1;
    }
    return 0;
}
