// Points a copy kind's destination at the default share, or at none when
// that share is missing.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_usbcopy.h"

// Returns 0 after pointing the destination at the default share, or after emptying it when that
// share is missing. Returns -1 on any failure.
int USBCopySetUsbCopyFolderToDefault(int iKind)
{
    // A default name longer than this buffer makes CheckUsbDefaultFolderExist return -1.
    char szName[QORV_SHARE_KEY_SIZE] = {};
    int ret = CheckUsbDefaultFolderExist(iKind, szName, sizeof(szName));
    if (ret < 0) {
        QLIB_LOGERR("Failed to CheckUsbDefaultFolderExist");
        return -1;
    }
    if (ret == 0) {
        if (USBCopySetDestFolder(iKind, nullptr) != 0) {
            QLIB_LOGERR("USBCopySetDestFolder(SZK_EMPTY_FOLDER_DEFAULT) fail");
            return -1;
        }
        return 0;
    }
    PQORVSHARE pShare = nullptr;
    // The full record is fetched here because USBCopySetDestFolder needs its path for the space
    // check.
    if (QORVShareGet(szName, &pShare) != 0) {
        QLIB_LOGERR("Failed to get share naming: %s", szName);
        QORVShareFree(pShare);
        return -1;
    }
    ret = USBCopySetDestFolder(iKind, pShare);
    QORVShareFree(pShare);
    if (ret != 0) {
        QLIB_LOGERR("USBCopySetDestFolder(SZK_USBCOPY_FOLDER_DEFAULT) fail");
        return -1;
    }
    return 0;
}
