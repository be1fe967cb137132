// Whether an interface is a port of a bridge: the kernel gives bridge ports
// a "brport" entry of their own in sysfs. A bridge port carries no address
// of its own, so the listings leave it out.
#include <unistd.h>

#include <string>

#include "qorv_net.h"

int QORVNetIsBridgePort(const char *szIfname)
{
    if (!szIfname) {
        return 0;
    }
    std::string szPath = std::string("/sys/class/net/") + szIfname + "/brport";
    return access(szPath.c_str(), R_OK) == 0 ? 1 : 0;
}
