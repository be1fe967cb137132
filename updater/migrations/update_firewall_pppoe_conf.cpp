// Gives the firewall rules of the PPPoE link back the file name
// "pppoe.conf", which the firewall of this release reads for that link.
#include <cerrno>
#include <cstdio>

#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"

int UpdateFirewallPPPoEConf()
{
    if (!QLIBCFileExist("/etc/firewall/ppp0.conf")) {
        return 0;
    }
    if (rename("/etc/firewall/ppp0.conf", "/etc/firewall/pppoe.conf") != 0) {
        QLIB_LOGERR("rename /etc/firewall/ppp0.conf file failed! errno=%d/%m", errno);
        return -1;
    }
    return 0;
}
