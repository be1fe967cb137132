// Signals the hardware daemon, which rereads the settings the signal names
// (fan types, users). A unit without the daemon running has nothing to tell.
#include <signal.h>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_sched.h"

int QORVDazevSignalSend(int nSignal)
{
    int pid = QLIBCProcPidFileRead(QORV_DAZEV_PID_FILE);
    if (pid <= 0) {
        return 0;
    }
    if (kill(pid, nSignal) != 0) {
        QLIB_ERR_SET(ERR_SIGNAL);
        QLIB_LOGERR("Failed to send signal %d to dazev [%d] (%m)", nSignal, pid);
        return -1;
    }
    return 0;
}
