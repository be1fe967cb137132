// A renamed share keeps its pass phrase: its key file is rewrapped from the
// old name's wrapping pass phrase to the new name's and renamed. Its backup
// is renamed with it, so a later repair finds the backup under the new name.
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_shareenc_int.h"

namespace
{

constexpr size_t QORV_ENC_NAME_MAX = sizeof(QORVSHAREENCACTION::szName);

int NameSet(PQORVSHAREENCACTION pAction, const char *szName)
{
    return QLIBCCopyOut(pAction->szName, sizeof(pAction->szName), szName);
}

} // namespace

namespace shareenc
{

int KeyRename(PQORVSHAREENCACTION pAction)
{
    if (!pAction->pShare || !NameValid(pAction->pShare->szName, QORV_ENC_NAME_MAX)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szOld = pAction->pShare->szName;
    const char *szNew = pAction->szName;
    if (strcmp(szOld, szNew) == 0) {
        return 0;
    }
    char szOldPass[128];
    char szNewPass[128];
    if (ShareEncryptionWrapPassGet(szOld, szOldPass, sizeof(szOldPass)) != 0 ||
        ShareEncryptionWrapPassGet(szNew, szNewPass, sizeof(szNewPass)) != 0) {
        return -1;
    }
    std::string oldKey = std::string(QORV_ENC_KEY_DIR) + "/" + szOld;
    std::string newKey = std::string(QORV_ENC_KEY_DIR) + "/" + szNew;
    if (QLIBCCopyOut(pAction->szKeyPath, sizeof(pAction->szKeyPath), oldKey) != 0) {
        return -1;
    }
    if (Rewrap(oldKey.c_str(), szOldPass, szNewPass) != 0) {
        QLIB_LOGERR("rewrap key failed.");
        return -1;
    }
    if (rename(oldKey.c_str(), newKey.c_str()) != 0) {
        QLIB_LOGERR("Rename [%s] to [%s] failed, errno=%d/%m", oldKey.c_str(), newKey.c_str(), errno);
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }

    // The backup is wrapped under the old name too: rewrap and rename it.
    QORVSHAREENCACTION old{};
    char szBackup[4096];
    if (NameSet(&old, szOld) == 0 &&
        ShareEncryptionKeyBackupFind(QORV_ENC_KEY_DIR, &old, szBackup, sizeof(szBackup)) == 1) {
        const char *szStamp = strchr(strrchr(szBackup, '/'), '@');
        std::string newBackup = std::string(QORV_ENC_KEY_DIR) + "/" + szNew + szStamp;
        if (Rewrap(szBackup, szOldPass, szNewPass) != 0 || rename(szBackup, newBackup.c_str()) != 0) {
            QLIB_LOGERR("Rename [%s] to [%s] failed, errno=%d/%m", szBackup, newBackup.c_str(), errno);
        }
    }
    return 0;
}

} // namespace shareenc
