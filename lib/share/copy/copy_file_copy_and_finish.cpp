// The single-file copy for callers that want the backup bit of the source
// cleared and the destination's ACL made to inherit its folder's.
#include <sys/stat.h>
#include <syslog.h>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_backup.h"
#include "qorv_copy.h"
#include "qorv_ea.h"

int QORVCopyFileCopyAndFinish(const char *szSrc, const char *szDst, const QORVCOPYOPTION *pOpt)
{
    mode_t old = umask(0);
    int ret = QORVCopyFileCopy(szSrc, szDst, pOpt, -1, 1);
    umask(old);
    if (ret != 0 || !pOpt) {
        return ret;
    }
    if (pOpt->blClearArchiveBit) {
        QORVBackupCleanFileArchiveBit(szSrc);
    }
    if (pOpt->blEnforceACLInherit && QLIBCProcExec(QORV_ACL_TOOL, "-enforce-inherit", szDst) < 0) {
        QLIB_LOGERR("Failed to enforce ACL inheritance into [%s]", szDst);
    }
    return ret;
}
