// Remounts an encrypted shared folder's eCryptfs mount after a restore
// wrote below it. When that fails the folder is locked rather than left
// half mounted, and the event log says so.
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_proc.h"
#include "qorv_backup.h"
#include "qorv_bkpconf.h"
#include "qorv_log.h"
#include "qorv_share.h"
#include "qorv_shareenc.h"

int QORVBkpRemountEncryptShare(const char *szShare, const char *szSource, const char *szTarget)
{
    if (!szShare || !szSource || !szTarget) {
        QLIB_LOGERR("Input bad parameter.");
        return -1;
    }
    PQORVSHARE pShare = nullptr;
    if (QORVShareGet(szShare, &pShare) != 0 || !pShare) {
        QLIB_LOGERR("Fail get the share :[%s].", szShare);
        return -1;
    }
    if (pShare->status == QORV_SHARE_STATUS_ENCRYPTED) {
        const char *argv[] = {"mount", "-t", "ecryptfs", "-o", "remount", szSource, szTarget, nullptr};
        if (QLIBCProcExecv("/bin/mount", const_cast<char *const *>(argv), 1) != 0) {
            QLIB_LOGERR("Remount %s failed.", szShare);
            QORVLogSet1(5, 2, 0x12400016, szShare, nullptr, nullptr, nullptr);
            QORVSHAREENCACTION action = {};
            // A stored share name always fits; a cut one would lock another
            // share's key.
            if (QLIBCCopyOut(action.szName, sizeof(action.szName), szShare) != 0) {
                QLIB_LOGERR("Lock %s skipped: the name is too long.", szShare);
                QORVShareFree(pShare);
                return -1;
            }
            action.pShare = pShare;
            QORVShareEncryptionAction(QORV_ENC_ACTION_LOCK, &action);
        }
    }
    QORVShareFree(pShare);
    return 0;
}
