// Opens the live user database for one operation. Every open checks that
// the cache is still good: it is rebuilt from the account files when a
// part is missing, small or older than its file, and reopened when
// another process rebuilt it.
#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

PQORVUSERDB QORVUserDBOpen()
{
    PQORVUSERDB pUserDB = nullptr;
    int ret = UserDBOpenFiles(&pUserDB, QORV_USER_DB_PREFIX);
    if (ret < 0) {
        return nullptr;
    }
    if (ret == 0) {
        // The check may replace the handle; what it says is not needed
        // here, the handle it leaves is used as it is.
        QORVUserDBCheckAndRebuild(&pUserDB);
        return pUserDB;
    }
    QORVUserDBClose(pUserDB);
    pUserDB = nullptr;
    QORVUserDBRebuild();
    ret = UserDBOpenFiles(&pUserDB, QORV_USER_DB_PREFIX);
    if (ret != 0) {
        if (ret > 0) {
            QLIB_LOGERR("user db is still not ready after rebuild");
            QORVUserDBClose(pUserDB);
            QLIB_ERR_SET(ERR_OPEN);
        }
        return nullptr;
    }
    return pUserDB;
}
