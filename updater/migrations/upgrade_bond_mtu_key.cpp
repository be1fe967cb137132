// Gives "bond0" the MTU of "eth0" on a unit that runs on a bond and has no
// MTU of its own for it yet: the bond replaced the first port, whose MTU
// the user had set.
#include <cstring>

#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_net.h"

int UpgradeBondMTUKey()
{
    int ret = 0;
    QLIBNETIFINFO rgIfInfo[QORV_NET_MAX_IF] = {};
    char szBondMtu[16] = "";
    char szEthMtu[32] = "";
    if (QLIBNetGetInterfaceInfo(rgIfInfo, QORV_NET_MAX_IF, QLIB_NET_IF_DEFAULT) == 1 &&
        strcmp(rgIfInfo[0].szIfname, "bond0") == 0 &&
        QLIBCFileGetKeyValue(QLIB_INFO_FILE, "bond0_mtu", szBondMtu, sizeof(szBondMtu), 0) == 0 &&
        QLIBCFileGetKeyValue(QLIB_INFO_FILE, "eth0_mtu", szEthMtu, sizeof(szEthMtu), 0) > 0 &&
        QLIBCFileSetKeyValue(QLIB_INFO_FILE, "bond0_mtu", szEthMtu, QLIB_INFO_FORMAT) < 0) {
        QLIB_LOGERR("Failed to update [%s] in /etc/qorvinfo.conf.", "bond0_mtu");
        ret = -1;
    }
    QLIB_LOGERR("%s, err=%d", "UpgradeBondMTUKey", ret);
    return ret;
}
