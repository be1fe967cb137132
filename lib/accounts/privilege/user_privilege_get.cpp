// Reads a user's application privileges under the user-database lock. The
// default list stands in only where the user has no list: a list that
// cannot be read grants nothing.
#include <strings.h>

#include "qlib_bdb.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_privilege.h"
#include "qorv_user.h"

PQLIBSZLIST QLIBUserPrivilegeGet(const char *szName)
{
    if (!szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    if (strcasecmp(szName, "admin") == 0 || strcasecmp(szName, "guest") == 0) {
        return nullptr;
    }
    if (QLIBCFileLock(QLIB_LOCK_PW | QLIB_LOCK_SHARED, 5) != 0) {
        return nullptr;
    }
    PQLIBSZLIST psl = nullptr;
    PQORVUSERDB pUserDB = QORVUserDBOpen();
    if (pUserDB) {
        psl = QLIBCListDBGetEx(pUserDB->pPWDAppPrivilege, szName, 0);
        if (!psl && QLIBCErrGet() == ERR_NOT_FOUND) {
            psl = UserPrivilegeDefaultList();
        }
        QORVUserDBClose(pUserDB);
    }
    if (QLIBCFileUnlock(QLIB_LOCK_PW) != 0) {
        QLIBCSzListFree(psl);
        return nullptr;
    }
    return psl;
}
