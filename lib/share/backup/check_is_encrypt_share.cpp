// Whether a shared folder is encrypted, for the backup programs that keep
// its encrypted store instead of its plain view.
#include "qlib_err.h"
#include "qorv_backup.h"
#include "qorv_bkpconf.h"
#include "qorv_share.h"

int checkIsEncryptShare(const char *szName)
{
    PQORVSHARE pShare = nullptr;
    if (!szName || QORVShareGet(szName, &pShare) != 0 || !pShare) {
        QLIB_LOGERR("QORVShareGet[%s] Failed\n", szName ? szName : "");
        return -1;
    }
    int ret = (pShare->status & QORV_SHARE_STATUS_ENCRYPTED) ? 1 : 0;
    QORVShareFree(pShare);
    return ret;
}
