// Restart of the service announcer after the Time Machine share changed.
#include "qorv_afp_int.h"
#include "qorv_daemon.h"

int AfpITimeMachineAnnounce()
{
    return QLIBNetService(QORV_SRV_AVAHI, 3, nullptr) < 0 ? -1 : 0;
}
