// Records the modification time of each account file in the parts built
// from it, so the next open can tell whether a file changed since.
#include <sys/stat.h>

#include <cerrno>

#include "qlib_err.h"
#include "qorv_user.h"

// Stores each account file's current modification time in the parts built from it. All six parts
// must be open, or it fails with ERR_BAD_PARAMETER. The first failing stat or store returns -1,
// and the parts stamped before it keep their new times.
int UserDbConfSyncTimeSet(PQORVUSERDB pUserDB)
{
    if (!pUserDB || !pUserDB->pPWDName || !pUserDB->pPWDUID || !pUserDB->pPWDSMB || !pUserDB->pPWDQorvser ||
        !pUserDB->pPWDShadow || !pUserDB->pPWDAppPrivilege) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const struct {
        const char *szFile;
        // There are two slots because the passwd file feeds both the name and the uid parts; the
        // inner loop skips a null second slot.
        PQLIBBDB rgpDb[2];
    } rgFiles[] = {
        {QORV_PASSWD_FILE, {pUserDB->pPWDName, pUserDB->pPWDUID}}, {QORV_SHADOW_FILE, {pUserDB->pPWDShadow, nullptr}},
        {QORV_USER_CONF_FILE, {pUserDB->pPWDQorvser, nullptr}},    {QORV_SMBPASSWD_FILE, {pUserDB->pPWDSMB, nullptr}},
        {QORV_APPPRIV_FILE, {pUserDB->pPWDAppPrivilege, nullptr}},
    };
    for (const auto &f : rgFiles) {
        struct stat st;
        // A missing or unreadable account file stops the whole pass with ERR_STAT instead of
        // leaving that part's time unset.
        if (stat(f.szFile, &st) != 0) {
            QLIB_LOGERR("stat [%s] failed!! errno=%d/%m", f.szFile, errno);
            QLIB_ERR_SET(ERR_STAT);
            return -1;
        }
        for (PQLIBBDB pDb : f.rgpDb) {
            if (pDb && QLIBCBdbConfSyncTimeSet(pDb, st.st_mtime) != 0) {
                QLIB_LOGERR("QLIBCBdbConfSyncTimeSet() failed!! qorverr=0x%04X", QLIBCErrGet());
                return -1;
            }
        }
    }
    return 0;
}
