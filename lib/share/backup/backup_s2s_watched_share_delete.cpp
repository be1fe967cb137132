// Tells the share-to-share tools that a shared folder is gone.
#include <sys/stat.h>
#include <syslog.h>

#include "qlib_err.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_backup.h"
#include "qorv_share.h"

// Returns 0 without doing anything unless support_s2s is yes and the removal tool is a regular
// file. Only a negative result from the tool counts as failure. The last argument is "1" here,
// while the update path passes "0" in the same place when it removes the share before re-adding
// it.
int QORVBackupS2SWatchedShareDelete(const QORVSHARE *pShare)
{
    if (!pShare) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (QLIBCConfIsYes("support_s2s") != 1 || stat(QORV_S2S_RM_TOOL, &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    const char *szEnc = (pShare->status & QORV_SHARE_STATUS_ENCRYPTED) ? "1" : "0";
    int ret = QLIBCProcExec(QORV_S2S_RM_TOOL, pShare->szName, pShare->szPath, szEnc, "1");
    if (ret < 0) {
        QLIB_LOGERR("Failed to remove S2S fake shares. shareName:[%s]  ret:[%d]", pShare->szName ? pShare->szName : "",
                    ret);
        return -1;
    }
    return 0;
}
