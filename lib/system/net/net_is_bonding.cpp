// Whether the appliance runs bonded: the default listing then shows the
// bond master "bond0" alone, its slaves being left out.
#include <cstring>

#include "qorv_net_int.h"

int QORVNetIsBonding()
{
    QLIBNETIFINFO rgIfInfo[QORV_NET_MAX_IF];
    memset(rgIfInfo, 0, sizeof(rgIfInfo));
    int count = QLIBNetGetInterfaceInfo(rgIfInfo, QORV_NET_MAX_IF, QLIB_NET_IF_DEFAULT);
    if (count < 0) {
        QLIB_LOGERR("Failed to get net interface, errno=0x%X", QLIBCErrGet());
        return 0;
    }
    return count == 1 && strcmp(rgIfInfo[0].szIfname, "bond0") == 0 ? 1 : 0;
}
