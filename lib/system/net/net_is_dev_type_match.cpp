// Whether an interface is among those a listing kind shows, the test the
// address readers make before trusting an interface name.
#include <cstring>

#include "qorv_net_int.h"

int QORVNetIsDevTypeMatch(const char *szIfname, int kind)
{
    if (!szIfname) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    QLIBNETIFINFO rgIfInfo[QORV_NET_MAX_IF];
    memset(rgIfInfo, 0, sizeof(rgIfInfo));
    int count = QLIBNetGetInterfaceInfo(rgIfInfo, QORV_NET_MAX_IF, kind);
    if (count <= 0) {
        QLIB_LOGERR("Failed to QLIBNetGetInterfaceInfo(0x%X)=[%d], qorverr=[0x%04X]", kind, count, QLIBCErrGet());
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        if (strcmp(rgIfInfo[i].szIfname, szIfname) == 0) {
            return 1;
        }
    }
    QLIB_ERR_SET(ERR_NO_ITEM);
    return 0;
}
