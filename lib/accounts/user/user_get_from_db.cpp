// A local user's record from the user database, under the user-database
// lock held shared.
#include <string>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

// Returns QORVUserDBGet's code for the upper-cased name. It returns -1 with ERR_BAD_PARAMETER for
// a null argument, and -1 when the name cannot be upper-cased or the database did not open.
int UserGetFromDB(const char *szName, PQORVUSER *ppUser)
{
    if (!szName) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szName", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!ppUser) {
        QLIB_LOG_INVALID_ARG("NULL != ppUser", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Keys are upper-cased, so "bob" and "BOB" find the same record.
    std::string key;
    if (!accounts::UpperName(szName, QORV_USER_KEY_SIZE, &key)) {
        QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper failed, str=%s", szName);
        return -1;
    }
    UserDbRead read;
    if (!read.Db()) {
        return read.Finish(-1);
    }
    return read.Finish(QORVUserDBGet(read.Db(), key.c_str(), ppUser));
}
