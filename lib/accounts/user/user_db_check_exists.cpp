// Whether an upper-cased name has a name record, and how the name is
// written there (its stored case).
#include <cstring>
#include <string>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_user.h"

int QORVUserDBCheckExists(PQORVUSERDB pUserDB, const char *szKey, int cbKeyLen, char *szName, int cbName)
{
    if (!pUserDB || !pUserDB->pPWDName || !szKey || cbKeyLen < 0 || (!szName && cbName != 0)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    void *pValue = nullptr;
    int cbValue = 0;
    if (QLIBCBdbGet(pUserDB->pPWDName, szKey, cbKeyLen + 1, &pValue, &cbValue) != 0) {
        if (QLIBCErrGet() == ERR_NOT_FOUND) {
            QLIB_ERR_SET(ERR_NO_SUCH_USER);
        }
        QLIBCBdbFree(pValue);
        return 0;
    }
    std::string line(static_cast<const char *>(pValue), strnlen(static_cast<const char *>(pValue), cbValue));
    QLIBCBdbFree(pValue);
    return accounts::NameOfRecord(line, szName, cbName);
}
