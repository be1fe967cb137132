// The destination of a copy kind, repaired first when it names no share.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_usbcopy.h"

// Reads the folder key of the kind. It resets to the default share when the key is absent or names
// a share QORVShareGet cannot find, then reads the key again. An empty value is kept as it is.
// Returns 0 or -1.
int USBCopyGetDestFolder(int iKind, char *szBuf, int cbBuf)
{
    // Only 0 is rejected here. Any other unknown kind fails in USBCopyDestFolderKeyGet, where
    // USBCopyIKeys gives null.
    if (iKind == 0 || !szBuf || cbBuf <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int ret = USBCopyDestFolderKeyGet(iKind, szBuf, cbBuf);
    if (ret < 0) {
        QLIB_LOGERR("Failed to get destination folder of USB device copy");
        return -1;
    }
    bool blReset = ret == 0;
    if (!blReset && szBuf[0]) {
        PQORVSHARE pShare = nullptr;
        blReset = QORVShareGet(szBuf, &pShare) != 0;
        QORVShareFree(pShare);
    }
    if (blReset) {
        if (USBCopySetUsbCopyFolderToDefault(iKind) != 0) {
            QLIB_LOGERR("Failed to set destination folder of USB device copy");
            return -1;
        }
        // Cleared before the second read, so the old name is not returned if that read writes
        // nothing.
        szBuf[0] = '\0';
        if (USBCopyDestFolderKeyGet(iKind, szBuf, cbBuf) < 0) {
            QLIB_LOGERR("Failed to get destination folder of USB device copy");
            return -1;
        }
    }
    return 0;
}
