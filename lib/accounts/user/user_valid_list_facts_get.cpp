// The facts a valid-user list depends on besides its names, taken once by a
// caller that reduces many lists over the same open databases.
#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_user.h"

int QORVUserValidListFactsGet(PQORVUSERDB pUserDB, QORVGROUPDB *pGroupDB, PQORVVALIDLISTFACTS pFacts)
{
    if (!pFacts) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    *pFacts = accounts::ValidListFactsGet(pUserDB, pGroupDB);
    return 0;
}
