// Signals the daemon named in a pid file (a reload, a stop).
#include <signal.h>

#include "qlib_err.h"
#include "qlib_proc.h"

int QLIBCProcSignalByPidFile(const char *szPath, int sig)
{
    if (!szPath || sig < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Only an id above 0 names one process: 0 and -1 would reach whole
    // groups.
    int pid = QLIBCProcPidFileRead(szPath);
    if (pid <= 0) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    if (kill(pid, sig) != 0) {
        QLIB_ERR_SET(ERR_SIGNAL);
        return -1;
    }
    return 0;
}
