// Keeps the share-to-share synchronisation tools' view of a shared folder
// in step after the folder changed: a new data path means removing and
// re-adding the watched share, a changed automatic mount a resync.
#include <sys/stat.h>
#include <syslog.h>

#include <string>

#include "qlib_err.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_backup.h"
#include "qorv_backup_int.h"
#include "qorv_share.h"

namespace
{

// stat follows links, so a link to a regular file passes.
bool IsRegular(const char *szPath)
{
    struct stat st;
    return stat(szPath, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// Returns 0 when there is nothing to do. That happens when s2s is off, any of the three tools is
// missing, or the old share has no name.
int QORVBackupS2SWatchedShareUpdate(const QORVSHARE *pOld, const QORVSHARE *pNew)
{
    if (!pOld || !pNew) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (QLIBCConfIsYes("support_s2s") != 1 || !IsRegular(QORV_S2S_RM_TOOL) || !IsRegular(QORV_S2S_ADD_TOOL) ||
        !IsRegular(QORV_S2S_SYNC_TOOL) || !pOld->szName || !pOld->szName[0]) {
        return 0;
    }
    bool okOld = true;
    bool okNew = true;
    // A failed data-path lookup for either share clears its flag, and the share is then handled as
    // moved.
    std::string oldPath = bkp::DataPath(pOld, okOld);
    std::string newPath = bkp::DataPath(pNew, okNew);
    const char *szOldEnc = (pOld->status & QORV_SHARE_STATUS_ENCRYPTED) ? "1" : "0";
    const char *szNewEnc = (pNew->status & QORV_SHARE_STATUS_ENCRYPTED) ? "1" : "0";
    // A moved data path, or an unknown one, means the old share is removed with its own path and
    // encryption flag. It is then added under both the old and the new name, so a rename follows
    // too. This branch returns without the sync check below.
    if (!okOld || !okNew || oldPath != newPath) {
        int ret = QLIBCProcExec(QORV_S2S_RM_TOOL, pOld->szName, pOld->szPath, szOldEnc, "0");
        if (ret < 0) {
            QLIB_LOGERR("Failed to remove S2S fake shares. shareName:[%s]  ret:[%d]", pOld->szName, ret);
            return -1;
        }
        // Once the removal has succeeded, a failed add returns -1 and does not restore the
        // removal.
        ret = QLIBCProcExec(QORV_S2S_ADD_TOOL, pOld->szName, pNew->szName, pNew->szPath, szNewEnc);
        if (ret < 0) {
            QLIB_LOGERR("Failed to create S2S fake shares. shareName:[%s]  ret:[%d]", pNew->szName, ret);
            return -1;
        }
        return 0;
    }
    // This runs only when the data path is unchanged. A change in the automatic-decrypt bit alone
    // runs the sync tool on the new name.
    if ((pOld->status & QORV_SHARE_STATUS_AUTODECRYPT) != (pNew->status & QORV_SHARE_STATUS_AUTODECRYPT)) {
        int ret = QLIBCProcExec(QORV_S2S_SYNC_TOOL, pNew->szName);
        if (ret < 0) {
            QLIB_LOGERR("Sync AutoMount-changed share error. shareName:[%s]  ret:[%d]", pNew->szName, ret);
            return -1;
        }
    }
    return 0;
}
