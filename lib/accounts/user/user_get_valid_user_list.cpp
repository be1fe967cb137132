// The valid-user list of an array of names, for callers that hold no
// database: the user database is opened here (the caller holds the locks
// it needs), and with no group database a group name fails the list.
#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_user.h"

int QORVUserGetValidUserList(const char *const *apszNames, char **ppOut, size_t *pcbOut)
{
    if (!apszNames || !ppOut || !pcbOut) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQORVUSERDB pUserDB = QORVUserDBOpen();
    if (!pUserDB) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    int ret = USERIGetValidUserList(apszNames, ppOut, pcbOut, nullptr, pUserDB);
    // The close may set the record; a failed list keeps its own cause.
    accounts::SavedError saved;
    QORVUserDBClose(pUserDB);
    if (ret != 0) {
        saved.Restore();
    }
    return ret;
}
