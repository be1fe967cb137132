// Whether at least one process of a program runs.
#include "qlib_err.h"
#include "qlib_proc.h"

int QLIBCProcIsProcAlive(const char *szName)
{
    if (!szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    int rgPid[256];
    return QLIBCPs(szName, rgPid, 256) > 0 ? 1 : 0;
}
