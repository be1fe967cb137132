// Removing the encryption of a share: lock it, drop its key file and
// backup (unless the caller keeps them), and put the lower folder in the
// share folder's place.
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "qlib_err.h"
#include "qorv_shareenc_int.h"

namespace shareenc
{

int Remove(PQORVSHAREENCACTION pAction)
{
    if (!pAction->pShare || !pAction->pShare->szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (KeyPathFill(pAction) != 0 || QORVShareEncryptionPathGet(pAction) != 0) {
        return -1;
    }
    ShareEncryptionLock(pAction);
    if (!pAction->fKeepKey) {
        char szBackup[4096];
        if (ShareEncryptionKeyBackupFind(QORV_ENC_KEY_DIR, pAction, szBackup, sizeof(szBackup)) == 1) {
            unlink(szBackup);
        }
        unlink(pAction->szKeyPath);
    }
    const char *szPath = pAction->pShare->szPath;
    struct stat st;
    if (lstat(szPath, &st) == 0 && !S_ISDIR(st.st_mode)) {
        unlink(szPath);
    }
    if (rename(pAction->szEncPath, szPath) != 0) {
        QLIB_LOGERR("Rename [%s] to [%s] failed, errno=%d/%m", pAction->szEncPath, szPath, errno);
    }
    QLIBCErrSetCode(0);
    return 0;
}

} // namespace shareenc
