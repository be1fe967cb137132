// Whether an upper-cased name has a name record, and how the name is
// written there (its stored case).
#include <cstring>
#include <string>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_group.h"

int QORVGroupDBCheckExists(PQORVGROUPDB pGroupDB, const char *szKey, int cbKeyLen, char *szName, int cbName)
{
    if (!pGroupDB || !pGroupDB->pGRPName || !szKey || cbKeyLen < 0 || (!szName && cbName != 0)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    std::string line;
    if (accounts::GetText(pGroupDB->pGRPName, std::string(szKey, strnlen(szKey, static_cast<size_t>(cbKeyLen))),
                          &line) != 0) {
        if (QLIBCErrGet() == ERR_NOT_FOUND) {
            QLIB_ERR_SET(ERR_NO_SUCH_GROUP);
        }
        return 0;
    }
    return accounts::NameOfRecord(line, szName, cbName);
}
