// Renames the firewall rule files to the interfaces they now follow: the
// PPPoE link's "pppoe.conf" becomes "ppp0.conf", and on a unit that runs on
// a bond the first port's "eth0.conf" becomes "bond0.conf".
#include <cerrno>
#include <cstdio>

#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_net.h"

int UpdateFirewallConf()
{
    int ret = 0;
    if (QLIBCFileExist("/etc/firewall/pppoe.conf") &&
        rename("/etc/firewall/pppoe.conf", "/etc/firewall/ppp0.conf") != 0) {
        QLIB_LOGERR("rename /etc/firewall/pppoe.conf file failed! errno=%d/%m", errno);
        ret = -1;
    }
    if (QORVNetIsBonding() && QLIBCFileExist("/etc/firewall/eth0.conf") &&
        rename("/etc/firewall/eth0.conf", "/etc/firewall/bond0.conf") != 0) {
        QLIB_LOGERR("rename /etc/firewall/eth0.conf file failed! errno=%d/%m", errno);
        ret = -1;
    }
    QLIB_LOGERR("%s, err: %d", "UpdateFirewallConf", ret);
    return ret;
}
