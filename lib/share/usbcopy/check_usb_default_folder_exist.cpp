// Whether the default destination share "public" exists.
#include <syslog.h>

#include <cstring>

#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_usbcopy.h"

// Returns 1 with the default share's name in szBuf, 0 when that share does not exist, and -1 for a
// bad kind, a null or small buffer, or any other lookup error.
int CheckUsbDefaultFolderExist(int iKind, char *szBuf, int cbBuf)
{
    if ((iKind != QORV_USBCOPY_KIND_USB && iKind != QORV_USBCOPY_KIND_SD) || !szBuf) {
        QLIB_LOGERR("Bad parameter");
        return -1;
    }
    PQORVSHARE pShare = nullptr;
    if (QORVShareGet(QORV_USBCOPY_DEFAULT_SHARE, &pShare) != 0) {
        QORVShareFree(pShare);
        // Only ERR_NO_SUCH_SHARE counts as a missing share.
        return QLIBCErrGet() == ERR_NO_SUCH_SHARE ? 0 : -1;
    }
    size_t len = strlen(pShare->szName);
    // The name and its NUL must fit: "public" needs a cbBuf of at least 7.
    if (cbBuf <= 0 || len + 1 > static_cast<size_t>(cbBuf)) {
        QORVShareFree(pShare);
        QLIB_LOGERR("Bad parameter");
        return -1;
    }
    memcpy(szBuf, pShare->szName, len + 1);
    QORVShareFree(pShare);
    return 1;
}
