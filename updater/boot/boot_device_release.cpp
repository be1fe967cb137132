// Gives the boot device up: the kernel's install flag back to "0" (on a
// kernel that has one), then the semaphore.
#include <syslog.h>

#include "boot_internal.h"
#include "boot_patch.h"
#include "qorv_sysfacts.h"

int QORVBootDeviceRelease()
{
    int fLowered = 1;
    if (QORVManUtilIsUsbBoot()) {
        int result = BootInstallFlagWrite('0');
        if (result == BOOT_FLAG_OPEN_FAILED) {
            BOOT_LOCK_LOG("failed to open %s", SZF_INSTALL_FLAG);
            fLowered = 0;
        } else if (result == BOOT_FLAG_WRITE_FAILED) {
            BOOT_LOCK_LOG("failed to dec refcnt on %s", SZF_INSTALL_FLAG);
            fLowered = 0;
        }
    }
    if (!QORVBootSemSignal()) {
        syslog(LOG_ERR, "Signal fail");
    }
    return fLowered;
}
