// Switches the recycle bin of a share, or of the home service, on or off.
#include <strings.h>
#include <syslog.h>

#include "qlib_err.h"
#include "qlib_utf8.h"
#include "qorv_shareset.h"

int QORVShareRecycleStatusSet(const char *szShare, int enable)
{
    if (!szShare) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szShare", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The name "home" is matched without regard to case and goes to the home service's own switch,
    // not to the share database.
    if (QLIBCUnicodeUTF8StrCaseCmp(szShare, "home") == 0) {
        return ShareHomeRecycleBinSet(enable);
    }
    PQORVSHARE pShare = nullptr;
    if (QORVShareGet(szShare, &pShare) != 0) {
        QORVShareFree(pShare);
        return -1;
    }
    // Only 1 turns the bin on; any other value, 2 or -1 included, clears the recycle bit.
    if (enable == 1) {
        pShare->status |= QORV_SHARE_STATUS_RECYCLE;
    } else {
        pShare->status &= ~static_cast<uint32_t>(QORV_SHARE_STATUS_RECYCLE);
    }
    // The record is written back under its own name, so QORVShareSet treats it as a change and not
    // as a new share.
    int ret = QORVShareSet(pShare->szName, pShare, nullptr);
    QORVShareFree(pShare);
    return ret;
}
