// Tells the system event daemon whether a copy can start.
#include <signal.h>

#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_usbcopy.h"

int USBCopyNotifyDaemon(int iSignal)
{
    if (!QLIBCConfIsYes("sdcopy") && !QLIBCConfIsYes("usbcopy")) {
        return -1;
    }
    if (iSignal != SIGUSR1 && iSignal != SIGUSR2) {
        return -1;
    }
    int pid = QLIBCProcPidFileRead(QORV_DAZEV_PID_FILE);
    if (pid <= 0) {
        return -1;
    }
    return kill(pid, iSignal) == 0 ? 0 : -1;
}
