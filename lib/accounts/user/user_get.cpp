// The user of a name: the name's kind alone decides where it is looked up,
// a local name in the user database, a domain or directory name through
// the name service (the database holds no more of those than their names).
#include "qlib_err.h"
#include "qorv_user.h"

int QORVUserGet(const char *szUserName, PQORVUSER *ppUser)
{
    if (!szUserName) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szUserName", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!ppUser) {
        QLIB_LOG_INVALID_ARG("NULL != ppUser", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (AccountTypeOfName(szUserName) == QORV_ACCOUNT_LOCAL) {
        return UserGetFromDB(szUserName, ppUser);
    }
    return UserGetFromNss(szUserName, ppUser);
}
