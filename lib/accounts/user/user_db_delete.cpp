// Removes a local user's records from every part. System accounts stay:
// every uid up to 1024 (1025 with the guest account) but 1022.
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

// Only names whose account type is local are deleted; any other type returns -1 without setting an
// error code.
int QORVUserDBDelete(PQORVUSERDB pUserDB, const char *szKey)
{
    if (!pUserDB || !szKey || !pUserDB->pPWDName || !pUserDB->pPWDUID || !pUserDB->pPWDSMB || !pUserDB->pPWDQorvser ||
        !pUserDB->pPWDShadow || !pUserDB->pPWDAppPrivilege) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (AccountTypeOfName(szKey) != QORV_ACCOUNT_LOCAL) {
        return -1;
    }
    std::string key = szKey;
    std::string line;
    if (accounts::GetText(pUserDB->pPWDName, key, &line) != 0) {
        if (QLIBCErrGet() == ERR_NOT_FOUND) {
            QLIB_ERR_SET(ERR_NO_SUCH_USER);
        }
        return -1;
    }
    struct passwd *pPw = nullptr;
    int cbPw = 0;
    // pPw starts null, so the free is harmless if unpacking allocated nothing.
    if (QORVUserDBUnpackPasswd(line.c_str(), &pPw, &cbPw) != 0) {
        free(pPw);
        return -1;
    }
    // The uid is taken from the passwd record before anything is removed, because the uid part is
    // keyed by uid and not by name.
    unsigned uid = pPw->pw_uid;
    free(pPw);

    unsigned uidLastSystem = QORVUserGuestSupport() ? QORV_UID_GUEST : QORV_UID_FIRST;
    // The bound is inclusive, so a uid equal to uidLastSystem is refused too; QORV_UID_KEPT is the
    // one uid below it that may be deleted.
    if (uid <= uidLastSystem && uid != QORV_UID_KEPT) {
        QLIB_ERR_SET(ERR_SYSTEM_ACCOUNT);
        return -1;
    }
    // Parts are deleted one at a time with no rollback: a failure returns -1 at once, and the
    // earlier deletions stay in effect.
    if (accounts::DeleteText(pUserDB->pPWDUID, UserUidKey(uid)) != 0) {
        return -1;
    }
    for (PQLIBBDB pPart :
         {pUserDB->pPWDName, pUserDB->pPWDSMB, pUserDB->pPWDQorvser, pUserDB->pPWDShadow, pUserDB->pPWDAppPrivilege}) {
        if (accounts::DeleteText(pPart, key) != 0) {
            return -1;
        }
    }
    return 0;
}
