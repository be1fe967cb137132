// The host identifier: host name without its domain and the hardware
// address of the first interface, the default folder and task id of a set.
#include <cstdio>

#include "qlib_err.h"
#include "qorv_bkpconf.h"
#include "qorv_net.h"

int QORVBkpCreateHostMac(char *buf, int size)
{
    if (!buf || size < 1) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szHost[256] = {};
    if (QORVLnxGetHostname(szHost) < 1) {
        QLIB_LOGERR("QORVLnxGetHostname() failed!! qorverr=[0x%04X]", QLIBCErrGet());
        return -1;
    }
    QORVNETINFO info = {};
    if (QORVNetGetCard1(0, nullptr, &info) < 1) {
        QLIB_LOGERR("QORVNetGetCard1() failed!! qorverr=[0x%04X]", QLIBCErrGet());
        return -1;
    }
    // Cut to the caller's buffer on purpose, as callers have always had it;
    // the library's own buffer holds the longest host name and address.
    (void)snprintf(buf, static_cast<size_t>(size), "%s_%02X%02X%02X%02X%02X%02X", szHost, info.hwaddr[0],
                   info.hwaddr[1], info.hwaddr[2], info.hwaddr[3], info.hwaddr[4], info.hwaddr[5]);
    return 0;
}
