// Removes what a dump left of its temporary files.
#include <sys/stat.h>
#include <unistd.h>

#include "qlib_err.h"
#include "qorv_user.h"

int USERIRemoveTmpFiles()
{
    static const char *const rgszTmp[] = {QORV_APPPRIV_TMP_FILE, QORV_SMBPASSWD_TMP_FILE, QORV_SHADOW_TMP_FILE,
                                          QORV_PASSWD_TMP_FILE, QORV_USER_CONF_TMP_FILE};
    int ret = 0;
    for (const char *szTmp : rgszTmp) {
        struct stat st;
        // Checking with lstat first means a file that is already gone is not an error. A failed
        // unlink is logged and remembered, but the remaining files are still tried.
        if (lstat(szTmp, &st) == 0 && unlink(szTmp) != 0) {
            QLIB_LOGERR("remove %s file failed!", szTmp);
            ret = -1;
        }
    }
    return ret;
}
