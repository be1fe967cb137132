// Whether the daemon named in a pid file still runs.
#include <signal.h>

#include "qlib_proc.h"

int QLIBCProcAliveByPidFile(const char *szPath)
{
    // A file without an id names no process; signal 0 to id 0 would only
    // find the caller's own group.
    int pid = QLIBCProcPidFileRead(szPath);
    if (pid <= 0) {
        return 0;
    }
    return kill(pid, 0) == 0 ? 1 : 0;
}
