// Fills a freshly created user database from the account files: passwd
// lines and uid records, the uid index, domain and directory users, the
// shadow, misc and Samba lines, the privilege lists and the files' times.
// A failure of the domain or directory list only loses those users.
#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

int QORVUserDBBuild(PQORVUSERDB pUserDB)
{
    if (!pUserDB) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    accounts::RootEuid root;
    if (UserDBPasswdBuild(pUserDB->pPWDName, pUserDB->pPWDUID) != 0) {
        QLIB_LOGERR("UserDBPasswdBuild() failed! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    if (UserDBNextUidBuild(pUserDB->pPWDUID) != 0) {
        QLIB_LOGERR("UserDBNextUidBuild() failed! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    if (UserDBDomainBuild(pUserDB->pPWDName) != 0) {
        QLIB_LOGERR("UserDBDomainBuild() failed! qorverr=0x%04X", QLIBCErrGet());
        accounts::ReportListBuildFailure();
    }
    if (UserDBLDAPBuild(pUserDB->pPWDName) != 0) {
        QLIB_LOGERR("UserDBLDAPBuild() failed! QorvErr=[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        accounts::ReportListBuildFailure();
    }
    const struct {
        PQLIBBDB pDb;
        const char *szFile;
    } rgLines[] = {
        {pUserDB->pPWDShadow, QORV_SHADOW_FILE},
        {pUserDB->pPWDQorvser, QORV_USER_CONF_FILE},
        {pUserDB->pPWDSMB, QORV_SMBPASSWD_FILE},
    };
    for (const auto &l : rgLines) {
        if (UserDBGetLineBuild(l.pDb, l.szFile, ":") != 0) {
            QLIB_LOGERR("UserDBGetLineBuild() failed! qorverr=0x%04X", QLIBCErrGet());
            return -1;
        }
    }
    if (UserDBAppPrivBuild(pUserDB->pPWDAppPrivilege) != 0) {
        QLIB_LOGERR("UserDBAppPrivBuild() failed! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    if (UserDbConfSyncTimeSet(pUserDB) != 0) {
        QLIB_LOGERR("UserDbConfSyncTimeSet() failed! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    return 0;
}
