// The appliance's host name without its domain, as notifications and the
// auto-block list show it.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qorv_net_int.h"

int QORVLnxGetHostname(char *szOut)
{
    if (!szOut) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    qnet::HostLock lock;
    if (!lock.Held()) {
        QLIB_ERR_SET(ERR_LOCK);
        return -1;
    }
    char szName[64] = "";
    errno = 0;
    if (gethostname(szName, sizeof(szName)) != 0 || errno == ENAMETOOLONG) {
        QLIB_ERR_SET(ERR_STEP_FAILED);
        return -1;
    }
    szName[sizeof(szName) - 1] = '\0';
    char *pDot = strchr(szName, '.');
    if (pDot) {
        *pDot = '\0';
    }
    memcpy(szOut, szName, strlen(szName) + 1);
    return szName[0] ? 1 : 0;
}
