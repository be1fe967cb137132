// Reads the share of a name, in any case, from an open share database.
#include <string>

#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

int QORVShareDBGet(PQORVSHAREDB pShareDB, const char *szName, PQORVSHARE *ppShare)
{
    if (!pShareDB || !pShareDB->pDb || !szName || !ppShare) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string key;
    if (!share::UpperName(szName, &key)) {
        if (QLIBCErrGet() == ERR_BUFFER_SIZE) {
            QLIB_ERR_SET(ERR_NO_SUCH_SHARE); // longer than any share's key
        }
        return -1;
    }
    share::Heap<void> value;
    int cbValue = 0;
    if (QLIBCBdbGet(pShareDB->pDb, key.c_str(), static_cast<int>(key.size() + 1), &value.p, &cbValue) != 0) {
        if (QLIBCErrGet() == ERR_NOT_FOUND) {
            QLIB_ERR_SET(ERR_NO_SUCH_SHARE);
        }
        return -1;
    }
    return QORVShareDBUnPack(value.p, cbValue, ppShare);
}
