// Whether a user's account has expired, in local time.
#include "qlib_err.h"
#include "qorv_user.h"

// Returns QORVUserCheckExpired's answer for the user's expiry day, or -1 for a null name or a user
// that cannot be read.
int QORVUserIsExpired(const char *szName)
{
    if (!szName) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szName", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQORVUSER pUser = nullptr;
    if (QORVUserGet(szName, &pUser) != 0) {
        QORVUserFree(pUser);
        return -1;
    }
    int ret = QORVUserCheckExpired(pUser->iExpireDay);
    QORVUserFree(pUser);
    return ret;
}
