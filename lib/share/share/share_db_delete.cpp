// Removes the share of a name, in any case, from an open share database.
#include <string>

#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

int QORVShareDBDelete(PQORVSHAREDB pShareDB, const char *szName)
{
    if (!pShareDB || !pShareDB->pDb || !szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string key;
    if (!share::UpperName(szName, &key)) {
        QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper [%s] failed.", szName);
        return -1;
    }
    if (QLIBCBdbDelete(pShareDB->pDb, key.c_str(), static_cast<int>(key.size() + 1)) != 0) {
        if (QLIBCErrGet() == ERR_NOT_FOUND) {
            QLIB_ERR_SET(ERR_NO_SUCH_SHARE);
        }
        return -1;
    }
    return 0;
}
