// Ends every process of a program: politely first unless forced, then for
// good whatever is still listed after 100 ms.
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "qlib_err.h"
#include "qlib_proc.h"

int QLIBCProcKill(const char *szName, int fForce)
{
    if (!szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    constexpr int kMaxIds = 256;
    int rgPid[kMaxIds];
    int cFound = QLIBCPs(szName, rgPid, kMaxIds);
    if (cFound < 0) {
        return -1;
    }
    cFound = std::min(cFound, kMaxIds);
    for (int i = 0; i < cFound; ++i) {
        if (rgPid[i] > 0) {
            kill(rgPid[i], fForce ? SIGKILL : SIGTERM);
        }
    }
    if (!fForce) {
        usleep(100 * 1000);
    }

    int cLeft = QLIBCPs(szName, rgPid, kMaxIds);
    if (cLeft < 0) {
        return -1;
    }
    cLeft = std::min(cLeft, kMaxIds);
    for (int i = 0; i < cLeft; ++i) {
        if (rgPid[i] > 0) {
            kill(rgPid[i], SIGKILL);
        }
    }
    return cFound;
}
