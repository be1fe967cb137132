// Asks the board whether the mapping files (the share right map, the
// exports map) hold every share, not only those of external disks. A yes
// is kept for the process; a no, or a failed request, is asked again next
// time.
#include <cstdint>

#include "platform.h"
#include "qlib_fd.h"
#include "qorv_nfs.h"
#include "qorv_sched.h"

namespace
{
int g_iBiosCapability = 0;
}

int QORVBiosCapabilityGet()
{
    if (g_iBiosCapability == 1) {
        return 1;
    }
    FdGuard dev(QORVBiosDevOpen());
    if (dev.fd < 0) {
        return g_iBiosCapability;
    }
    int32_t iAnswer = 0;
    if (PLATIoctl(dev.fd, QORV_BIOS_REQ_CAPABILITY, &iAnswer) == 0 && iAnswer != 0) {
        g_iBiosCapability = 1;
    }
    return g_iBiosCapability;
}

void QORVBiosCapabilityCacheReset()
{
    g_iBiosCapability = 0;
}
