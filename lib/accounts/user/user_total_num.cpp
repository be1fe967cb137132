// Counts the users QORVUserEnum lists for a mask of kinds, without making
// the list.
#include <string>

#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

int QORVUserTotalNum(int iMask)
{
    const int iKinds = QORV_ACCOUNT_LOCAL | QORV_ACCOUNT_DOMAIN | QORV_ACCOUNT_DIRECTORY;
    if (!(iMask & iKinds) || (iMask & QORV_USER_ENUM_SHARE_DOMAIN)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    UserDbRead read;
    if (!read.Db()) {
        return read.Finish(-1);
    }
    int n = UserDbForEachListed(read.Db(), iMask, false, [](const std::string &, int32_t, int32_t) { return true; });
    return read.Finish(n);
}
