// The local user of a uid in the user database: the uid record names the
// user, whose record is then read like any other. Domain and directory
// users have no uid of their own here and are not given.
#include <string>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

namespace
{

// Holds the user-database lock shared and the database open for one read.
struct DbRead {
    bool locked = false;
    PQORVUSERDB pDb = nullptr;
    ~DbRead()
    {
        QORVUserDBClose(pDb);
        if (locked) {
            (void)QLIBCFileUnlock(QLIB_LOCK_PW);
        }
    }
    // Gives the lock back now; false when it could not be released.
    bool Release()
    {
        QORVUserDBClose(pDb);
        pDb = nullptr;
        bool ok = !locked || QLIBCFileUnlock(QLIB_LOCK_PW) == 0;
        locked = false;
        return ok;
    }
};

} // namespace

int UserGetByUIDFromDB(uid_t uid, PQORVUSER *ppUser)
{
    if (!ppUser) {
        QLIB_LOG_INVALID_ARG("NULL != ppUser", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    DbRead read;
    if (QLIBCFileLock(QLIB_LOCK_PW | QLIB_LOCK_SHARED, 5) != 0) {
        QLIB_ERR_SET(ERR_LOCK);
        return -1;
    }
    read.locked = true;
    read.pDb = QORVUserDBOpen();
    if (!read.pDb) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    const std::string uidKey = UserUidKey(static_cast<unsigned>(uid));
    std::string name;
    int ret = 0;
    if (accounts::GetText(read.pDb->pPWDUID, uidKey, &name) != 0) {
        QLIB_ERR_SET(ERR_NO_SUCH_USER);
        ret = -1;
    } else if (AccountTypeOfName(name.c_str()) != QORV_ACCOUNT_LOCAL) {
        QLIB_ERR_SET(ERR_NO_SUCH_USER);
        ret = -1;
    } else {
        ret = QORVUserDBGet(read.pDb, name.c_str(), ppUser);
    }
    if (!read.Release()) {
        QLIB_ERR_SET(ERR_UNLOCK);
        return -1;
    }
    return ret;
}
