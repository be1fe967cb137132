// Moves a copy kind's destination off a share that was deleted.
#include <syslog.h>

#include <cstring>

#include "qlib_err.h"
#include "qorv_usbcopy.h"

// Returns 0 when the current destination is not the deleted share, 1 after moving it, and -1 on
// failure.
int USBCopyResetShareFolder(int iKind, const char *szCurrent, const char *szDeleted)
{
    if (iKind == 0 || !szCurrent || !szDeleted) {
        QLIB_LOGERR("Bad parameter");
        return -1;
    }
    if (strcmp(szCurrent, szDeleted) != 0) {
        return 0;
    }
    // When the deleted share is the default itself, the destination is emptied rather than pointed
    // back at the default.
    if (strcmp(szCurrent, QORV_USBCOPY_DEFAULT_SHARE) == 0) {
        if (USBCopySetDestFolder(iKind, nullptr) != 0) {
            QLIB_LOGERR("USBCopySetDestFolder(SZK_EMPTY_FOLDER_DEFAULT) fail");
            return -1;
        }
        return 1;
    }
    return USBCopySetUsbCopyFolderToDefault(iKind) == 0 ? 1 : -1;
}
