// Verifies the boot partition against its manifest after an installation.
// A group update does not verify.
#include <syslog.h>

#include "boot_patch.h"
#include "checksum.h"
#include "updater.h"

int QORVBootVerifyPatch()
{
    if (gfGroupUpdate) {
        return 0;
    }
    if (QORVChecksumVerify(SZD_BOOT_MOUNT) != 0) {
        syslog(LOG_ERR, "%s(%d): fail to copy checksum file.", __FILE_NAME__, __LINE__);
        return -1;
    }
    return 0;
}
