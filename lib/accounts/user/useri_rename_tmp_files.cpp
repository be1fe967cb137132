// Moves the dump's temporary files over the account files, the privilege
// file first and the misc file last. The files that hold password hashes
// keep their old mode without any permission for others, and become owner
// only when the old mode let the group read them.
#include <sys/stat.h>

#include <cerrno>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_user.h"

int USERIRenameTmpFiles()
{
    const struct {
        const char *szTmp;
        const char *szFile;
        bool blKeepMode;
    } rgFiles[] = {
        {QORV_APPPRIV_TMP_FILE, QORV_APPPRIV_FILE, false},     {QORV_SMBPASSWD_TMP_FILE, QORV_SMBPASSWD_FILE, true},
        {QORV_SHADOW_TMP_FILE, QORV_SHADOW_FILE, true},        {QORV_PASSWD_TMP_FILE, QORV_PASSWD_FILE, false},
        {QORV_USER_CONF_TMP_FILE, QORV_USER_CONF_FILE, false},
    };
    for (const auto &f : rgFiles) {
        struct stat stTmp;
        if (lstat(f.szTmp, &stTmp) != 0) {
            continue;
        }
        struct stat stOld;
        bool blOld = f.blKeepMode && stat(f.szFile, &stOld) == 0;
        if (rename(f.szTmp, f.szFile) != 0) {
            QLIB_LOG(LOG_WARNING, "rename %s file failed!", f.szTmp);
            QLIB_ERR_SET(ERR_RENAME);
            return -1;
        }
        if (blOld && chmod(f.szFile, accounts::KeptSecretMode(stOld.st_mode)) != 0) {
            QLIB_LOGERR("chmod(%s) failed, errno=%d/%m", f.szFile, errno);
        }
    }
    return 0;
}
