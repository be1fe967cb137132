// Restricts a share's recycle bin to administrators, or lifts that.
#include <syslog.h>

#include "qlib_err.h"
#include "qlib_utf8.h"
#include "qorv_shareset.h"

int QORVShareRecycleAdminOnlySet(const char *szShare, int enable)
{
    if (!szShare) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szShare", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The home service has no share record, so it succeeds here without any change; the name is
    // compared case-insensitively.
    if (QLIBCUnicodeUTF8StrCaseCmp(szShare, "home") == 0) {
        return 0;
    }
    PQORVSHARE pShare = nullptr;
    if (QORVShareGet(szShare, &pShare) != 0) {
        QORVShareFree(pShare);
        return -1;
    }
    bool blIs = pShare->status & QORV_SHARE_STATUS_RECYCLE_ADMIN;
    bool blWant = enable != 0;
    int ret = 0;
    // Only a real change is stored, so asking for the current state writes nothing and returns 0.
    if (blIs != blWant) {
        if (blWant) {
            pShare->status |= QORV_SHARE_STATUS_RECYCLE_ADMIN;
        } else {
            pShare->status &= ~static_cast<uint32_t>(QORV_SHARE_STATUS_RECYCLE_ADMIN);
        }
        // The share is written through a full share set under its own name.
        ret = QORVShareSet(pShare->szName, pShare, nullptr);
    }
    QORVShareFree(pShare);
    return ret;
}
